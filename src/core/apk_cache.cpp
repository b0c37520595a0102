#include "core/apk_cache.h"

#include "core/log_mgr.h"
#include "engine/io/file_system.h"

namespace skyloft {

int DeleteApkFiles(const std::string& folder) {
  if (!engine::fs::DirectoryExists(folder)) return 0;
  int deleted = 0;
  for (const auto& path : engine::fs::ListFiles(folder)) {
    if (engine::fs::Extension(path) != ".apk") continue;
    try {
      if (engine::fs::DeleteFile(path)) ++deleted;
    } catch (const std::exception& ex) {
      MyFramework::LogMgr::Error(ex.what());
    }
  }
  return deleted;
}

}  // namespace skyloft
