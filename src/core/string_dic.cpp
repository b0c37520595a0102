/*
 * Looks up fixed texts by number in a table that lives between calls and is rebuilt whole when the
 * content server's address changes.
 */
#include "core/string_dic.h"

#include "engine/io/paths.h"

namespace skyloft {

const std::map<int, std::string>& StringDic::stringDic() {
  // Built again when the launcher changes the server's address (tests start
  // a server per case).
  static std::string builtFor;
  static std::map<int, std::string> dic;
  const std::string& base = engine::LaunchSettings::ContentServer();
  if (dic.empty() || builtFor != base) {
    builtFor = base;
    // A rebuild replaces every entry, so iterators and references into the old entries do not
    // outlast it.
    dic = std::map<int, std::string>{
        {0, "/storage/emulated/0/Android/data/com.corvel.skyloft/files/InstallSceneCahce/InstallList.data"},
        {1, base + "/packages/environmentapks/"},
        {2, base + "/assets/package_installer/"},
        {3, base + "/assets/package_installer/dev/"},
    };
  }
  return dic;
}

// Returns a copy, which a later rebuild leaves untouched.
std::optional<std::string> StringDic::Get(int index) {
  const auto& dic = stringDic();
  auto it = dic.find(index);
  if (it == dic.end()) return std::nullopt;
  return it->second;
}

}  // namespace skyloft
