// Settings of the widget layer's components that templates set by name
// through the components' own setters (a button's "interactable", an
// image's "fillAmount", a colour given as "#3DA9FC"), for the keys that are
// not fields in the field registry. A setting registered for a base class
// applies to every subclass ("color" of Graphic to images and labels).
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

class TemplateProperties {
 public:
  using Setter = std::function<void(Component&, const nlohmann::json&)>;

  template <typename T>
  static void Add(const std::string& name, std::function<void(T&, const nlohmann::json&)> set) {
    Entries()[name].push_back({[](Component& c) { return dynamic_cast<T*>(&c) != nullptr; },
                               [set](Component& c, const nlohmann::json& j) { set(dynamic_cast<T&>(c), j); }});
  }
  // The setter of `name` for this component; none when it has none.
  static const Setter* Find(Component& c, const std::string& name);

 private:
  struct Entry {
    bool (*applies)(Component&);
    Setter set;
  };
  static std::map<std::string, std::vector<Entry>>& Entries();
};

// Makes the widget layer's components known to templates by type name
// ("RectTransform", "Image", "Text", "RichText", "Button", "Toggle",
// "ToggleGroup", "Slider", "ScrollRect", "CanvasGroup", "Canvas",
// "RectMask2D", "EventTrigger", "Animator", "RaycastTarget") with their
// settings. Runs once; later calls do nothing.
void RegisterWidgetTemplateTypes();

}  // namespace engine
