/*
 * Turns pointer, press and selection events into one visible state. Each event handler updates its
 * flag and calls EvaluateAndTransition, which derives the state from all the flags;
 * DoStateTransition then shows its look as a tint, a sprite or an animator trigger. Enabling shows
 * the current state without a fade, and disabling clears the flags and the look.
 */
#include "engine/widgets/selectable.h"

#include "engine/scene/instantiate.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/event_system.h"

namespace engine {

void Selectable::SetInteractable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  // A control switched off gives up the selection, but only if the event system still names this
  // object, so another's selection is left alone.
  if (!interactable_ && hasSelection_ && EventSystem::Current().CurrentSelected() == GetSceneObject()) {
    EventSystem::Current().SetSelected(nullptr);
  }
  EvaluateAndTransition(false);
}

bool Selectable::IsInteractable() const { return interactable_ && GroupsAllowInteraction(GetSceneObject()); }

Animator* Selectable::animator() const { return GetComponent<Animator>(); }

Selectable::SelectionState Selectable::CurrentSelectionState() const {
  // The order of the tests is the priority: a pressed control that is also selected shows Pressed,
  // and a selected one under the pointer shows Selected, not Highlighted.
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Awake() {
  RequireRectTransform(GetSceneObject());
  // A target set in the template wins over the object's own graphic.
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { DoStateTransition(CurrentSelectionState(), true); }

void Selectable::OnDisable() {
  if (hasSelection_ && EventSystem::Current().CurrentSelected() == GetSceneObject()) {
    EventSystem::Current().SetSelected(nullptr);
  }
  // OnEnable derives the state from these flags, so a press left standing would show again as
  // Pressed.
  pointerInside_ = pointerDown_ = hasSelection_ = false;
  InstantClearState();
}

void Selectable::OnEnabledChanged() {
  auto* obj = GetSceneObject();
  // Passes a change of the enabled flag on to OnEnable or OnDisable only while the object is
  // active in the scene.
  if (!obj || !obj->ActiveInHierarchy()) return;
  if (Enabled()) {
    OnEnable();
  } else {
    OnDisable();
  }
}

// Without this a clone would tint the graphic of the original.
void Selectable::RemapReferences(const CloneMap& map) { targetGraphic = map.Map(targetGraphic); }

void Selectable::EvaluateAndTransition(bool instant) {
  // The flags have changed by now even if nothing is shown; a change of the interactable flag made
  // while inactive appears with OnEnable.
  if (!IsActive()) return;
  DoStateTransition(CurrentSelectionState(), instant);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  EvaluateAndTransition();
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  pointerDown_ = true;
  EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  // The release need not lead to Normal: the control may still be selected or under the pointer.
  pointerDown_ = false;
  EvaluateAndTransition();
}

void Selectable::OnSelect(PointerEventData&) {
  hasSelection_ = true;
  EvaluateAndTransition();
}

void Selectable::OnDeselect(PointerEventData&) {
  hasSelection_ = false;
  EvaluateAndTransition();
}

Selectable::StateLook Selectable::LookOf(SelectionState state) const {
  StateLook look;
  switch (state) {
    // Normal leaves the sprite null, which removes the override and lets the image's own sprite
    // show.
    case SelectionState::Normal:
      look.tint = colors.normalColor;
      look.trigger = animationTriggers.normalTrigger;
      break;
    case SelectionState::Highlighted:
      look.tint = colors.highlightedColor;
      look.sprite = spriteState.highlightedSprite;
      look.trigger = animationTriggers.highlightedTrigger;
      break;
    case SelectionState::Pressed:
      look.tint = colors.pressedColor;
      look.sprite = spriteState.pressedSprite;
      look.trigger = animationTriggers.pressedTrigger;
      break;
    case SelectionState::Selected:
      look.tint = colors.selectedColor;
      look.sprite = spriteState.selectedSprite;
      look.trigger = animationTriggers.selectedTrigger;
      break;
    case SelectionState::Disabled:
      look.tint = colors.disabledColor;
      look.sprite = spriteState.disabledSprite;
      look.trigger = animationTriggers.disabledTrigger;
      break;
  }
  return look;
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  auto* obj = GetSceneObject();
  if (!obj || !obj->ActiveInHierarchy()) return;
  const auto [tint, sprite, trigger] = LookOf(state);
  switch (transition) {
    case Transition::ColorTint:
      StartColorTween(tint * colors.colorMultiplier, instant);
      break;
    case Transition::SpriteSwap:
      DoSpriteSwap(sprite);
      break;
    case Transition::Animation:
      TriggerAnimation(trigger);
      break;
    case Transition::None:
      break;
  }
}

void Selectable::StartColorTween(Color target, bool instant) {
  if (!targetGraphic) return;
  // A duration of 0 makes CrossFadeColor write the tint at once and ends a fade under way.
  targetGraphic->CrossFadeColor(target, instant ? 0 : colors.fadeDuration, true, true);
}

void Selectable::DoSpriteSwap(std::shared_ptr<Sprite> sprite) {
  // Does nothing when the target graphic is missing or is not an Image.
  if (auto* img = image()) img->overrideSprite = std::move(sprite);
}

void Selectable::TriggerAnimation(const std::string& trigger) {
  auto* anim = animator();
  if (transition != Transition::Animation || !anim || !anim->IsActiveAndEnabled() || !anim->HasController() ||
      trigger.empty()) {
    return;
  }
  // All five are reset first, so that a trigger left pending by an earlier state cannot compete
  // with the new one.
  anim->ResetTrigger(animationTriggers.normalTrigger);
  anim->ResetTrigger(animationTriggers.highlightedTrigger);
  anim->ResetTrigger(animationTriggers.pressedTrigger);
  anim->ResetTrigger(animationTriggers.selectedTrigger);
  anim->ResetTrigger(animationTriggers.disabledTrigger);
  anim->SetTrigger(trigger);
}

// Removes the state's look without a fade. A white tint leaves the graphic in its own colour, and
// a null override brings back its own sprite; an animator is sent to its normal trigger instead.
void Selectable::InstantClearState() {
  switch (transition) {
    case Transition::ColorTint:
      StartColorTween(Color::White(), true);
      break;
    case Transition::SpriteSwap:
      DoSpriteSwap(nullptr);
      break;
    case Transition::Animation:
      TriggerAnimation(animationTriggers.normalTrigger);
      break;
    case Transition::None:
      break;
  }
}

}  // namespace engine
