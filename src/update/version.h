// The content server's version document, "Version.json":
//   {"versionID": "1.2.0", "forceUpdate": true}
// A document without "forceUpdate" is not forced.
#pragma once

#include <optional>
#include <string>

#include "engine/reflect/reflect.h"

namespace skyloft {

struct Version {
  // The version name of the newest installer build.
  std::string versionID;
  // The update may not be skipped.
  bool forceUpdate = false;

  // Reads the document; throws when the text is not a version document (not
  // a JSON object, or without a non-empty text "versionID").
  static Version FromJson(const std::string& text);
};
SKYLOFT_REFLECT(Version, "Version", versionID, forceUpdate)

}  // namespace skyloft
