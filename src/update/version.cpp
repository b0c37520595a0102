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
  Version version;
  engine::reflect::FromJson(doc, version);
  return version;
}

}  // namespace skyloft
