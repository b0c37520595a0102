#include "update/version.h"

#include <stdexcept>

#include "engine/reflect/json_value.h"

namespace skyloft {

Version Version::FromJson(const std::string& text) {
  nlohmann::ordered_json doc;
  try {
    doc = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error(std::string("Version.json is not JSON: ") + e.what());
  }
  if (!doc.is_object()) throw std::runtime_error("Version.json is not a JSON object");
  // Without a version name there is no build to offer: the download would
  // ask for "skyloft_installer_release_.apk".
  const auto id = doc.find("versionID");
  if (id == doc.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
    throw std::runtime_error("Version.json has no text \"versionID\"");
  }
  Version version;
  engine::reflect::FromJson(doc, version);
  return version;
}

}  // namespace skyloft
