#include "core/cache_files.h"

#include "engine/io/paths.h"

namespace skyloft {

const std::vector<std::string>& CacheFiles::CacheList() {
  static const std::vector<std::string> list = {
      engine::Paths::PersistentDataPath() + "/User/SceneDic.data",
      engine::Paths::PersistentDataPath() + "/User/StateDic.data",
  };
  return list;
}

std::vector<std::string>& InitDataConfig::dataConfig() {
  static std::vector<std::string> config;
  return config;
}

}  // namespace skyloft
