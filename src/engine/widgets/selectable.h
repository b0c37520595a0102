// The base of the interactive controls (buttons, toggles, sliders): an
// interactable flag and a visual reaction to the interaction state, by a
// colour tint of the target graphic, a sprite swap of its image, or an
// animator trigger.
#pragma once

#include <memory>
#include <string>

#include "engine/widgets/animator.h"
#include "engine/image/color.h"
#include "engine/widgets/event_handlers.h"
#include "engine/widgets/graphic.h"
#include "engine/widgets/image.h"
#include "engine/widgets/sprite.h"
#include "engine/widgets/ui_behaviour.h"

namespace engine {

struct ColorBlock {
  Color normalColor = Color::White();
  Color highlightedColor = Color::FromRgba32(0xF5F5F5FF);
  Color pressedColor = Color::FromRgba32(0xC8C8C8FF);
  Color selectedColor = Color::FromRgba32(0xF5F5F5FF);
  Color disabledColor = Color::FromRgba32(0xC8C8C880);
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
};

struct SpriteState {
  std::shared_ptr<Sprite> highlightedSprite;
  std::shared_ptr<Sprite> pressedSprite;
  std::shared_ptr<Sprite> selectedSprite;
  std::shared_ptr<Sprite> disabledSprite;
};

struct AnimationTriggers {
  std::string normalTrigger = "Normal";
  std::string highlightedTrigger = "Highlighted";
  std::string pressedTrigger = "Pressed";
  std::string selectedTrigger = "Selected";
  std::string disabledTrigger = "Disabled";
};

class Selectable : public UIBehaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
  enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

  Selectable() = default;

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  AnimationTriggers animationTriggers;
  // The graphic the transition acts on; the object's own graphic when the
  // template leaves it empty.
  Graphic* targetGraphic = nullptr;

  bool Interactable() const { return interactable_; }
  void SetInteractable(bool value);
  // The flag and the canvas groups above.
  bool IsInteractable() const;

  // The target graphic as an image, when it is one.
  Image* image() const { return dynamic_cast<Image*>(targetGraphic); }
  // The animator of the object, when it has one.
  Animator* animator() const;

  SelectionState CurrentSelectionState() const;
  bool IsPointerInside() const { return pointerInside_; }
  bool IsPressed() const { return pointerDown_; }
  bool HasSelection() const { return hasSelection_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override;

  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnSelect(PointerEventData& e) override;
  void OnDeselect(PointerEventData& e) override;

 protected:
  Selectable(const Selectable& o)
      : IEventSystemHandler(),
        UIBehaviour(o),
        IPointerEnterHandler(),
        IPointerExitHandler(),
        IPointerDownHandler(),
        IPointerUpHandler(),
        ISelectHandler(),
        IDeselectHandler(),
        transition(o.transition),
        colors(o.colors),
        spriteState(o.spriteState),
        animationTriggers(o.animationTriggers),
        targetGraphic(o.targetGraphic),
        interactable_(o.interactable_) {}

  // What a state shows under each kind of transition.
  struct StateLook {
    Color tint = Color::Black();
    std::shared_ptr<Sprite> sprite;
    std::string trigger;
  };
  StateLook LookOf(SelectionState state) const;

  // Shows `state`; `instant` asks for no fade. Called whenever the state
  // changes.
  virtual void DoStateTransition(SelectionState state, bool instant);
  // Re-evaluates the state and shows it.
  void EvaluateAndTransition(bool instant = false);
  void OnEnabledChanged() override;

 private:
  void StartColorTween(Color target, bool instant);
  void DoSpriteSwap(std::shared_ptr<Sprite> sprite);
  void TriggerAnimation(const std::string& trigger);
  void InstantClearState();

  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
};

}  // namespace engine
