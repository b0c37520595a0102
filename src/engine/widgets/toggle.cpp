/*
 * Clicks, calls and the group's own switching all end in Set, which stores the state, has the
 * group turn the others off, fades the check and then raises the event. The group keeps bare
 * pointers, entered in Awake and removed in OnDestroy.
 */
#include "engine/widgets/toggle.h"

#include <algorithm>

#include "engine/scene/instantiate.h"

namespace engine {

void Toggle::Awake() {
  Selectable::Awake();
  if (group) group->Register(this);
  ShowCheck(true);
}

void Toggle::OnDestroy() {
  if (group) group->Unregister(this);
}

void Toggle::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  graphic = map.Map(graphic);
  group = map.Map(group);
}

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
  if (isOn_ == value) return;
  // In a group that needs one toggle on, the only one that is on stays on.
  if (!value && group && !group->allowSwitchOff && IsActive() && !group->AnyOtherOn(this)) return;
  isOn_ = value;
  // isOn_ is already true here, so a toggle the group now turns off finds another one on and may
  // go off. Those toggles raise their events before this one does, even when this one was set
  // without notify.
  if (isOn_ && group && IsActive()) group->NotifyToggleOn(this);
  ShowCheck(false);
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowCheck(bool instant) {
  if (!graphic) return;
  // Awake shows the state at once; later changes fade over 0.1.
  graphic->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsActive() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void ToggleGroup::Register(Toggle* t) {
  // Registering twice keeps a single entry.
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) { toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), t), toggles_.end()); }

void ToggleGroup::NotifyToggleOn(Toggle* t) {
  for (Toggle* other : toggles_) {
    if (other != t && other->IsOn()) other->SetIsOn(false);
  }
}

bool ToggleGroup::AnyOtherOn(const Toggle* t) const {
  return std::any_of(toggles_.begin(), toggles_.end(), [t](Toggle* o) { return o != t && o->IsOn(); });
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->IsOn(); });
}

}  // namespace engine
