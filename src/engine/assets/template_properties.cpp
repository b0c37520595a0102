/*
 * Keeps the setters in one static map by setting name and picks the first entry, in order of
 * registration, whose type test accepts the component.
 */
#include "engine/assets/template_properties.h"

namespace engine {

std::map<std::string, std::vector<TemplateProperties::Entry>>& TemplateProperties::Entries() {
  static std::map<std::string, std::vector<Entry>> entries;
  return entries;
}

const TemplateProperties::Setter* TemplateProperties::Find(Component& c, const std::string& name) {
  auto it = Entries().find(name);
  if (it == Entries().end()) return nullptr;
  for (auto& e : it->second) {
    // This points into the vector, so a later Add under the same name can invalidate it.
    if (e.applies(c)) return &e.set;
  }
  return nullptr;
}

}  // namespace engine
