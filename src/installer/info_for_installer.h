// One installable package of the main app's catalogue. Its fields, in this
// order and under these names, are also the members of its stored form and
// of its catalogue JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/reflect/packed_text.h"
#include "engine/reflect/reflect.h"

namespace skyloft {

struct InfoForInstaller {
  // 0: a package of the content server, downloaded from its package folder
  // + apkName and recognised as installed by packageName; any other value:
  // downloaded from url and never recognised as installed at load time.
  int32_t type = 0;
  int32_t id = 0;  // the package's key everywhere
  // Texts that can be missing, kept in the record itself when short: a
  // catalogue holds a million of these.
  engine::reflect::PackedText name;
  engine::reflect::PackedText apkName;
  engine::reflect::PackedText packageName;
  engine::reflect::PackedText uid_md5;  // carried and stored, read by nothing
  engine::reflect::PackedText url;

  bool operator==(const InfoForInstaller&) const = default;
};
SKYLOFT_REFLECT(InfoForInstaller, "InfoForInstaller", type, id, name, apkName, packageName, uid_md5, url)

}  // namespace skyloft
