// The common base of every UI component: images, text labels, buttons,
// toggles, sliders, scroll views and the framework's lists and list items.
// Panels find their controls by looking for this base.
#pragma once

#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/rect_transform.h"

namespace engine {

class UIBehaviour : public Component {
 public:
  UIBehaviour() = default;

  // Whether the component takes part: enabled and its object active in the
  // hierarchy.
  bool IsActive() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // The rectangle of the component's object (added by the widgets when the
  // object has none).
  RectTransform* GetRectTransform() const;

 protected:
  UIBehaviour(const UIBehaviour& other) : Component(other), enabled_(other.enabled_) {}
  // Called when `enabled` changes on an active object.
  virtual void OnEnabledChanged() {}

 private:
  bool enabled_ = true;
};

// Adds a rectangle to `obj` when it has none; returns it.
RectTransform* RequireRectTransform(SceneObject* obj);

}  // namespace engine
