#include "core/cache_files.h"

#include "engine/io/paths.h"

namespace skyloft {

const std::vector<std::string>& CacheFiles::CacheList() {
  // Built again when the launcher changes the persistent data folder.
  static std::string builtFor;
  static std::vector<std::string> list;
  const std::string& root = engine::Paths::PersistentDataPath();
  if (list.empty() || builtFor != root) {
    builtFor = root;
    list = {root + "/User/SceneDic.data", root + "/User/StateDic.data"};
  }
  return list;
}

std::vector<std::string>& InitDataConfig::dataConfig() {
  static std::vector<std::string> config;
  return config;
}

}  // namespace skyloft
