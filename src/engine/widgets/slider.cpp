/*
 * Turns a press or drag into a fraction of the track, then into a value, and shows that value by
 * moving the anchors of the fill and the handle. Every change of the value goes through Set, which
 * clamps, rounds, stores, places the rectangles and raises the event last. The range and direction
 * are plain fields, so changing one moves nothing on screen until the next Set.
 */
#include "engine/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/instantiate.h"
#include "engine/scene/scene_object.h"

namespace engine {

void Slider::Awake() {
  Selectable::Awake();
  // Brings a value set up beforehand into the range without calling handlers.
  Set(value_, false);
  UpdateVisuals();
}

void Slider::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  // A copied slider starts with the original's pointers; the map exchanges them for those of the
  // copy.
  fillRect = map.Map(fillRect);
  handleRect = map.Map(handleRect);
}

void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

float Slider::NormalizedValue() const {
  // An empty range would divide by zero, so it reads as the start.
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::Set(float value, bool notify) {
  // std::clamp needs ordered bounds, and minValue may be the larger one for a range that runs
  // downwards.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  float v = std::clamp(value, lo, hi);
  if (wholeNumbers) v = std::round(v);
  if (v == value_) {
    // The value is the same, but the range or direction may have changed since, so the rectangles
    // are placed anyway.
    UpdateVisuals();
    return;
  }
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  float t = NormalizedValue();
  bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  int axis = horizontal ? 0 : 1;
  auto set = [axis](Vector2& v, float f) { (axis == 0 ? v.x : v.y) = f; };
  if (fillRect) {
    Vector2 mn = fillRect->anchorMin, mx = fillRect->anchorMax;
    // At t = 0.3 a reversed fill spans 0.7 to 1, a normal one 0 to 0.3.
    if (reversed) {
      set(mn, 1 - t);
      set(mx, 1);
    } else {
      set(mn, 0);
      set(mx, t);
    }
    fillRect->anchorMin = mn;
    fillRect->anchorMax = mx;
  }
  if (handleRect) {
    Vector2 mn = handleRect->anchorMin, mx = handleRect->anchorMax;
    float at = reversed ? 1 - t : t;
    set(mn, at);
    set(mx, at);
    handleRect->anchorMin = mn;
    handleRect->anchorMax = mx;
  }
}

void Slider::UpdateFromPointer(Vector2 canvasPoint) {
  // The track: the fill's parent when there is a fill, else the slider.
  RectTransform* track = fillRect && fillRect->ParentRect() ? fillRect->ParentRect() : GetRectTransform();
  if (!track) return;
  Rect r = track->GetRect();
  Vector2 local = track->CanvasToLocal(canvasPoint);
  bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  float span = horizontal ? r.width : r.height;
  if (span <= 0) return;
  float t = horizontal ? (local.x - r.x) / span : (local.y - r.y) / span;
  t = std::clamp(t, 0.0f, 1.0f);
  // With RightToLeft, a press a quarter of the way from the left gives 0.75, which is 7.5 in a
  // range of 0 to 10.
  SetNormalizedValue(reversed ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (e.button != PointerButton::Left || !IsActive() || !IsInteractable()) return;
  UpdateFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsActive() || !IsInteractable()) return;
  UpdateFromPointer(e.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

}  // namespace engine
