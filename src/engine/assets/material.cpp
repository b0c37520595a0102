/*
 * Turns the JSON text of a material into a shared Material; both known keys may be absent and
 * other keys are ignored.
 */
#include "engine/assets/material.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace engine {

std::shared_ptr<Material> Material::Parse(const std::string& name, const std::string& json) {
  auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("material " + name + " is not a JSON object");
  auto m = std::make_shared<Material>();
  m->name = name;
  if (auto it = doc.find("shader"); it != doc.end()) {
    if (!it->is_string()) throw std::runtime_error("material " + name + ": \"shader\" must be a text");
    m->shader = it->get<std::string>();
  }
  if (auto it = doc.find("properties"); it != doc.end()) {
    if (!it->is_object()) throw std::runtime_error("material " + name + ": \"properties\" must be an object");
    // A value that is not a text is kept as its JSON text, so 0.5 becomes "0.5" and true becomes
    // "true".
    for (auto& [k, v] : it->items()) m->properties[k] = v.is_string() ? v.get<std::string>() : v.dump();
  }
  return m;
}

}  // namespace engine
