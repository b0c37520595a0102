// The indexed controls of a list item: the template lists rectangles, and a
// screen addresses an item's controls by their position in that list.
#pragma once

#include <vector>

#include "engine/assets/template_references.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/rect_transform.h"

namespace MyFramework {

class UITemplate : public engine::Component {
 public:
  UITemplate() = default;
  UITemplate(const UITemplate& other) : engine::Component(other), controls(other.controls) {}

  std::vector<engine::RectTransform*> controls;

  // The component of kind T on control `index`; none out of range or when
  // the control has none.
  template <typename T>
  T* GetControl(int index) const {
    engine::RectTransform* rect = GetChildren(index);
    return rect ? rect->GetSceneObject()->GetComponent<T>() : nullptr;
  }
  // The control's rectangle itself; none out of range.
  engine::RectTransform* GetChildren(int index) const {
    if (index < 0 || index >= static_cast<int>(controls.size())) return nullptr;
    return controls[index];
  }

  std::string TypeName() const override { return "UITemplate"; }
  std::shared_ptr<engine::Component> Clone() const override { return std::make_shared<UITemplate>(*this); }
  void RemapReferences(const engine::CloneMap& map) override {
    for (auto& c : controls) c = map.Map(c);
  }
};

}  // namespace MyFramework

#include "engine/reflect/reflect.h"
namespace MyFramework {
SKYLOFT_REFLECT(UITemplate, "MyFramework.UITemplate", controls)
}  // namespace MyFramework
