// A toggle: a switch that flips on every click while interactable, shows its
// check graphic while on and raises onValueChanged with the new value. In a
// toggle group at most one toggle is on.
#pragma once

#include <memory>
#include <vector>

#include "engine/widgets/selectable.h"
#include "engine/widgets/ui_event.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Toggle() = default;
  Toggle(const Toggle& o)
      : IEventSystemHandler(), Selectable(o), IPointerClickHandler(), graphic(o.graphic), group(o.group), isOn_(o.isOn_) {}

  // The check mark, shown while the toggle is on.
  Graphic* graphic = nullptr;
  ToggleGroup* group = nullptr;
  UIEvent<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value);

  void OnPointerClick(PointerEventData& e) override;
  void Awake() override;
  void OnDestroy() override;
  void RemapReferences(const CloneMap& map) override;

  std::string TypeName() const override { return "Toggle"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Toggle>(*this); }

 private:
  void Set(bool value, bool notify);
  void ShowCheck(bool instant);
  bool isOn_ = true;
};

class ToggleGroup : public UIBehaviour {
 public:
  ToggleGroup() = default;
  ToggleGroup(const ToggleGroup& o) : UIBehaviour(o), allowSwitchOff(o.allowSwitchOff) {}

  bool allowSwitchOff = false;

  void Register(Toggle* t);
  void Unregister(Toggle* t);
  // Turns the other toggles off when `t` turns on.
  void NotifyToggleOn(Toggle* t);
  bool AnyTogglesOn() const;
  bool AnyOtherOn(const Toggle* t) const;

  std::string TypeName() const override { return "ToggleGroup"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<ToggleGroup>(*this); }

 private:
  std::vector<Toggle*> toggles_;
};

}  // namespace engine
