// A canvas group: one alpha for an object and everything under it (the
// panels fade with it), and whether pointers reach it and whether its
// controls are interactable. The alpha changes only what is drawn; a group
// at alpha 0 still takes pointer hits unless blocksRaycasts is off.
#pragma once

#include <memory>

#include "engine/scene/component.h"

namespace engine {

class CanvasGroup : public Component {
 public:
  CanvasGroup() = default;
  CanvasGroup(const CanvasGroup&) = default;

  Noted<float> alpha{this, 1};
  bool interactable = true;
  Noted<bool> blocksRaycasts{this, true};
  // Ignore the groups above this one.
  Noted<bool> ignoreParentGroups{this, false};

  float GetAlpha() const { return alpha; }
  void SetAlpha(float a) { alpha = a; }

  std::string TypeName() const override { return "CanvasGroup"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<CanvasGroup>(*this); }
};

class SceneObject;

// Whether the groups above and on `obj` let its controls be used.
bool GroupsAllowInteraction(const SceneObject* obj);

}  // namespace engine
