/*
 * Spreads each change of interaction state over the graphics collected in Awake when the
 * transition is a colour tint. Sprite swaps and animation triggers still act on the button's
 * single image or animator. DoStateTransition picks the look and hands it to one of three helpers.
 */
#include "ui/m_button.h"

#include "engine/scene/instantiate.h"
#include "engine/scene/scene_object.h"

namespace MyFramework {

void MButton::Awake() {
  engine::Button::Awake();
  transitionTargets = GetSceneObject()->GetComponentsInChildren<engine::Graphic>(false);
  // Rebuilt in step with transitionTargets, so entry i of both lists concerns the same graphic.
  targetsAlive_.clear();
  for (auto* g : transitionTargets) targetsAlive_.push_back(g->AliveToken());
}

void MButton::RemapReferences(const engine::CloneMap& map) {
  engine::Button::RemapReferences(map);
  // The copied pointers still name the source's graphics, so they are mapped to those of the
  // clone.
  for (auto& g : transitionTargets) g = map.Map(g);
}

void MButton::DoStateTransition(SelectionState state, bool instant) {
  if (!GetSceneObject()->ActiveInHierarchy()) return;
  const auto [color, sprite, trigger] = LookOf(state);
  switch (transition) {
    case Transition::None:
      break;
    case Transition::ColorTint:
      StartColorTweenInternal(color * colors.colorMultiplier, instant);
      break;
    case Transition::SpriteSwap:
      DoSpriteSwapInternal(sprite);
      break;
    case Transition::Animation:
      TriggerAnimationInternal(trigger);
      break;
  }
}

void MButton::StartColorTweenInternal(engine::Color targetColor, bool instant) {
  const float duration = instant ? 0.0f : colors.fadeDuration;
  for (size_t i = 0; i < transitionTargets.size(); ++i) {
    // The token is tested before the pointer is used, since a destroyed graphic leaves it
    // dangling. A copy has no tokens until its Awake, hence the size check.
    if (i < targetsAlive_.size() && targetsAlive_[i].expired()) continue;
    if (transitionTargets[i]) transitionTargets[i]->CrossFadeColor(targetColor, duration, true, true);
  }
}

void MButton::DoSpriteSwapInternal(std::shared_ptr<engine::Sprite> newSprite) {
  if (auto* img = image()) img->overrideSprite = std::move(newSprite);
}

void MButton::TriggerAnimationInternal(const std::string& triggername) {
  if (transition != Transition::Animation) return;
  engine::Animator* anim = animator();
  if (!anim || !anim->IsActiveAndEnabled() || !anim->HasController() || triggername.empty()) return;
  // Clears the triggers of earlier states, so one not yet consumed cannot fire alongside the new
  // one.
  anim->ResetTrigger(animationTriggers.normalTrigger);
  anim->ResetTrigger(animationTriggers.highlightedTrigger);
  anim->ResetTrigger(animationTriggers.pressedTrigger);
  anim->ResetTrigger(animationTriggers.selectedTrigger);
  anim->ResetTrigger(animationTriggers.disabledTrigger);
  anim->SetTrigger(triggername);
}

}  // namespace MyFramework
