// The part of templates that talks to the field registry: creating
// components by type name and setting their fields by name from a
// template's settings.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/template.h"

namespace engine {

class Component;

// Builds one tree from a template, in the order the template's comment
// describes: objects, components, fields, active flags, creation hooks.
class TemplateBuilder {
 public:
  explicit TemplateBuilder(const Template& tmpl) : tmpl_(tmpl) {}
  SceneObject* Build(SceneObject* parent);

 private:
  struct Made {
    const TemplateNode* node;
    SceneObject* object;
    std::vector<Component*> components;
    std::string path;  // from the root, "" for the root
  };
  SceneObject* MakeObjects(const TemplateNode& node, SceneObject* parent, const std::string& path);
  void ApplySettings(const Made& made);

  const Template& tmpl_;
  std::vector<Made> made_;
  SceneObject* root_ = nullptr;
};

}  // namespace engine
