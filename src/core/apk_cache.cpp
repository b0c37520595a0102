/*
 * Deletes downloaded package files together with the validator files beside them. The folder sweep
 * goes through the same pair deletion as a single file, and logs a failed deletion before going on
 * to the next.
 */
#include "core/apk_cache.h"

#include "core/log_mgr.h"
#include "engine/io/file_system.h"

namespace skyloft {

namespace {
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

std::string ValidatorPath(const std::string& downloadedFile) { return downloadedFile + kValidatorSuffix; }

bool DeleteDownloadedFile(const std::string& path) {
  // The package goes first: if deleting it throws, its validator is left in place beside it.
  const bool deleted = engine::fs::DeleteFile(path);
  engine::fs::DeleteFile(ValidatorPath(path));
  return deleted;
}

int DeleteApkFiles(const std::string& folder) {
  if (!engine::fs::DirectoryExists(folder)) return 0;
  int deleted = 0;
  const std::string validatorOfApk = std::string(".apk") + kValidatorSuffix;
  for (const auto& path : engine::fs::ListFiles(folder)) {
    if (EndsWith(path, validatorOfApk)) {
      // Its package file is deleted with it below, or already gone.
      try {
        engine::fs::DeleteFile(path);
      } catch (const std::exception& ex) {
        MyFramework::LogMgr::Error(ex.what());
      }
      continue;
    }
    if (engine::fs::Extension(path) != ".apk") continue;
    try {
      // Only package files count. A validator listed later may already be gone through this call.
      if (DeleteDownloadedFile(path)) ++deleted;
    } catch (const std::exception& ex) {
      MyFramework::LogMgr::Error(ex.what());
    }
  }
  return deleted;
}

}  // namespace skyloft
