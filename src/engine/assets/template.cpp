/*
 * Reads template JSON into a tree of TemplateNode values, writes such a tree back, and starts
 * instantiation. Parsing checks only the shape: keys of an object, types of their values, and a
 * "type" in each component. Whether a component type or a setting exists is found out later, when
 * TemplateBuilder builds live objects from the stored tree. Instantiating does not change the
 * template, so one template can produce many trees.
 */
#include "engine/assets/template.h"

#include "engine/assets/template_fields.h"
#include "engine/scene/scene_object.h"

namespace engine {

namespace {

// Reads one object and, by recursion, its children. `where` is the path of the parent, empty for
// the root, because the object's own name is not known until "name" has been read.
TemplateNode ParseNode(const std::string& tmpl, const nlohmann::json& j, const std::string& where) {
  auto fail = [&](const std::string& what) -> TemplateError {
    return TemplateError("template " + tmpl + ", object " + where + ": " + what);
  };
  if (!j.is_object()) throw fail("an object must be a JSON object");
  TemplateNode node;
  // Looked up ahead of the loop, since the messages for all the other keys need the name.
  auto name = j.find("name");
  if (name == j.end() || !name->is_string()) throw fail("\"name\" must be a text");
  node.name = name->get<std::string>();
  // This path starts with the root's name: the child "Viewport" of "Canvas" is reported as
  // "Canvas/Viewport".
  std::string here = where.empty() ? node.name : where + "/" + node.name;
  for (auto& [key, value] : j.items()) {
    if (key == "name") continue;
    if (key == "active") {
      if (!value.is_boolean()) throw TemplateError("template " + tmpl + ", object " + here + ": \"active\" must be true or false");
      node.active = value.get<bool>();
    } else if (key == "components") {
      if (!value.is_array()) throw TemplateError("template " + tmpl + ", object " + here + ": \"components\" must be a list");
      for (auto& c : value) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
          throw TemplateError("template " + tmpl + ", object " + here + ": every component needs a \"type\" text");
        }
        TemplateComponent tc;
        tc.type = c["type"].get<std::string>();
        // Starts as an empty object, so a component with nothing but a "type" still has settings
        // that can be iterated.
        tc.settings = nlohmann::json::object();
        for (auto& [k, v] : c.items()) {
          if (k != "type") tc.settings[k] = v;
        }
        node.components.push_back(std::move(tc));
      }
    } else if (key == "children") {
      if (!value.is_array()) throw TemplateError("template " + tmpl + ", object " + here + ": \"children\" must be a list");
      for (auto& child : value) node.children.push_back(ParseNode(tmpl, child, here));
    } else {
      throw TemplateError("template " + tmpl + ", object " + here + ": unknown key \"" + key + "\"");
    }
  }
  return node;
}

// Leaves out what parsing would fill in anyway: an active flag of true and empty lists. Reading
// the result back gives an equal tree.
nlohmann::json NodeToJson(const TemplateNode& node) {
  nlohmann::json j = nlohmann::json::object();
  j["name"] = node.name;
  if (!node.active) j["active"] = false;
  if (!node.components.empty()) {
    auto& comps = j["components"] = nlohmann::json::array();
    for (auto& c : node.components) {
      nlohmann::json cj = {{"type", c.type}};
      for (auto& [k, v] : c.settings.items()) cj[k] = v;
      comps.push_back(std::move(cj));
    }
  }
  if (!node.children.empty()) {
    auto& children = j["children"] = nlohmann::json::array();
    for (auto& c : node.children) children.push_back(NodeToJson(c));
  }
  return j;
}

}  // namespace

std::shared_ptr<Template> Template::FromJson(const std::string& name, const nlohmann::json& doc) {
  auto t = std::make_shared<Template>();
  t->name_ = name;
  t->root_ = ParseNode(name, doc, "");
  return t;
}

std::shared_ptr<Template> Template::Parse(const std::string& name, const std::string& jsonText) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(jsonText);
  } catch (const nlohmann::json::parse_error& e) {
    throw TemplateError("template " + name + " is not valid JSON: " + e.what());
  }
  return FromJson(name, doc);
}

nlohmann::json Template::ToJson() const { return NodeToJson(root_); }

SceneObject* Template::Instantiate(SceneObject* parent) const { return TemplateBuilder(*this).Build(parent); }

// The move comes after Instantiate has returned, so creation hooks still see the position the
// template gave.
SceneObject* Template::InstantiateAtOrigin() const {
  SceneObject* obj = Instantiate(nullptr);
  PlaceAtOrigin(obj);
  return obj;
}

}  // namespace engine
