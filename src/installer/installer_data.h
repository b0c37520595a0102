// The main app's catalogue document and its reader.
//
// The text is an object whose member "installDic" maps a catalogue kind
// ("0" adds to the installer's records, "1" replaces them) to an object that
// maps a key to a package record. Kinds and keys are decimal texts of 32-bit
// integers; records keep the order of the text; record members are matched
// by exact name, unknown ones skipped, absent ones left at their defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ordered_map.h"
#include "engine/reflect/reflect.h"
#include "installer/info_for_installer.h"

namespace skyloft {

// The catalogue text is not JSON, or not JSON of the catalogue's shape.
class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InstallerData {
  using Records = MyFramework::OrderedMap<int32_t, InfoForInstaller>;
  MyFramework::OrderedMap<int32_t, Records> installDic;

  // Whether a record of kind 0 with this id is known to the reader's caller,
  // which keeps its own record of it: such a record is read for its errors
  // only, and holds its type and id but none of its texts.
  using KnownId = std::function<bool(int32_t)>;

  // None for the JSON text null; a document without records for {}.
  // Throws CatalogueError for anything else that is not a catalogue.
  static std::optional<InstallerData> FromJson(std::string_view text, const KnownId& known = {});
  // As FromJson, reading `text` where it is: its storage grows by the few
  // bytes the reader reads past the end instead of being copied whole.
  static std::optional<InstallerData> FromJsonInPlace(std::string& text, const KnownId& known = {});
  // As FromJsonInPlace, for a caller that has no use for the records it
  // knows: the known records of kind 0 are left out and `leftOut` counts
  // them. Where the keys of kind 0 repeat they are kept bare instead, as
  // FromJsonInPlace keeps them, and none is counted.
  static std::optional<InstallerData> FromJsonInPlace(std::string& text, const KnownId& known, size_t& leftOut);
  // The thorough reader alone: the whole text parsed into a document tree,
  // then read member by member. FromJson gives what this gives; its short
  // way for plain catalogues must never differ from it.
  static std::optional<InstallerData> FromJsonDocument(std::string_view text, const KnownId& known = {});

 private:
  static std::optional<InstallerData> FromJsonInPlace(std::string& text, const KnownId& known, size_t& leftOut,
                                                      bool leaveOutKnown);
};
SKYLOFT_REFLECT(InstallerData, "InstallerData", installDic)

}  // namespace skyloft
