// The installer's package files that the self-update deletes, and the table
// names of the table loader.
#pragma once

#include <string>
#include <vector>

namespace skyloft {

class CacheFiles {
 public:
  // Persistent data folder + "/User/SceneDic.data", + "/User/StateDic.data".
  static const std::vector<std::string>& CacheList();
};

class InitDataConfig {
 public:
  // Table names for the table loader; empty, and nothing adds to it.
  static std::vector<std::string>& dataConfig();
};

}  // namespace skyloft
