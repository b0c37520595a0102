// The table of fixed texts: the main app's catalogue path and the content
// server's folders. The server's base address is a launch setting.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace skyloft {

class StringDic {
 public:
  // The four entries, built at first use from the launch settings.
  static const std::map<int, std::string>& stringDic();
  // The text under `index`, or none.
  static std::optional<std::string> Get(int index);
};

}  // namespace skyloft
