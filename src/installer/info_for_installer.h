// One installable package of the main app's catalogue. Its fields, in this
// order and under these names, are also the members of its stored form and
// of its catalogue JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/reflect/reflect.h"

namespace skyloft {

struct InfoForInstaller {
  // 0: a package of the content server, downloaded from its package folder
  // + apkName and recognised as installed by packageName; any other value:
  // downloaded from url and never recognised as installed at load time.
  int32_t type = 0;
  int32_t id = 0;  // the package's key everywhere
  std::optional<std::string> name;
  std::optional<std::string> apkName;
  std::optional<std::string> packageName;
  std::optional<std::string> uid_md5;  // carried and stored, read by nothing
  std::optional<std::string> url;

  bool operator==(const InfoForInstaller&) const = default;
};
SKYLOFT_REFLECT(InfoForInstaller, "InfoForInstaller", type, id, name, apkName, packageName, uid_md5, url)

}  // namespace skyloft
