#include "installer/package_files.h"

#include <exception>

#include "core/log_mgr.h"
#include "engine/io/file_system.h"

namespace skyloft {

bool DeletePackageFile(const std::string& path) {
  try {
    return engine::fs::DeleteFile(path);
  } catch (const std::exception& ex) {
    MyFramework::LogMgr::Error("package file \"" + path + "\" cannot be deleted: " + ex.what());
    return false;
  }
}

bool IsPackageFileEnding(const std::string& fileName) { return fileName.ends_with(".apk"); }

int DeletePackageFiles(const std::string& folder) {
  if (!engine::fs::DirectoryExists(folder)) return 0;
  int deleted = 0;
  for (const auto& path : engine::fs::ListFiles(folder)) {
    // By the name's ending, not its extension: ".apk" alone has none.
    if (!IsPackageFileEnding(engine::fs::FileName(path))) continue;
    if (DeletePackageFile(path)) ++deleted;
  }
  return deleted;
}

}  // namespace skyloft
