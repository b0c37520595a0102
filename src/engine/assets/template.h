// Templates: scene-object trees kept as JSON documents in asset packages and
// turned into new trees of live objects. A template is edited as text:
//
//   {
//     "name": "Canvas",                       the root object's name
//     "active": true,                         optional, default true
//     "components": [                         created by type name, in order
//       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
//       {"type": "Image", "color": "#171C23", "sprite": {"asset": "icons/Back"}}
//     ],
//     "children": [ { ...the same shape... } ]
//   }
//
// Every key of a component other than "type" names a field of that component
// type in the field registry and is set through it (through the setter
// callers use, for settings behind one). A value may also refer to
//   {"ref": "Viewport/Content"}            a scene object of the same tree, by
//                                          path of names from the root ("" is
//                                          the root itself), or one of its
//   {"ref": "Item", "component": "RectTransform"}  components, by type name;
//   {"asset": "icons/Download"}            an asset of an open package;
//   {"resource": "Materials/UIOverlay"}    a built-in resource.
//
// The widget layer's types and their settings are described in
// widget_types.cpp (RegisterWidgetTypes): colours as "#RRGGBB",
// "#RRGGBBAA" or [r, g, b, a], points and sizes as [x, y], enumerations by
// name or number. A rectangle starts with the widget layer's defaults
// (anchors and pivot at the centre, size 100 x 100): a rectangle stretched
// over its parent needs "sizeDelta": [0, 0] as well as its anchors.
//
// Instantiating builds the whole tree first, sets every field, applies the
// active flags and then runs the creation hooks (Awake) of every component
// that is active in the hierarchy, so a template's components find their
// neighbours and children complete when their hooks run, and the hooks have
// run when Instantiate returns.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

// A template that cannot be read or instantiated; the message names the
// template and the place in it.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TemplateComponent {
  std::string type;
  nlohmann::json settings;  // an object: field name -> value
};

struct TemplateNode {
  std::string name;
  bool active = true;
  std::vector<TemplateComponent> components;
  std::vector<TemplateNode> children;
};

class Template {
 public:
  // Throws TemplateError for text that is not a template.
  static std::shared_ptr<Template> Parse(const std::string& name, const std::string& jsonText);
  static std::shared_ptr<Template> FromJson(const std::string& name, const nlohmann::json& doc);

  const std::string& Name() const { return name_; }
  const TemplateNode& Root() const { return root_; }
  nlohmann::json ToJson() const;

  // A new tree under `parent` (at the scene root when null), its creation
  // hooks run. Throws TemplateError on a component type or field the registry
  // does not know or a reference that names nothing; nothing of the tree is
  // left behind then.
  SceneObject* Instantiate(SceneObject* parent = nullptr) const;
  // A new tree at the top of the scene whose root sits at the world origin
  // with no rotation, whatever position the template gives it: what the
  // loaders hand out.
  SceneObject* InstantiateAtOrigin() const;

 private:
  std::string name_;
  TemplateNode root_;
};

// Puts the root of a new tree at the world origin with no rotation (its
// rectangle's local position, when it has one).
void PlaceAtOrigin(SceneObject* obj);

}  // namespace engine
