#include "engine/widgets/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/frame_loop.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/scene_object.h"

namespace engine {

namespace {

// How far the content shows past its end for a given pull: it grows ever more slowly and stays
// below viewSize. A pull of 100 in a view of 100 gives (1 - 1 / 1.55) * 100, about 35.5.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  float sign = overStretching < 0 ? -1.0f : 1.0f;
  return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize * sign;
}

// A critically damped spring towards `target` (the usual smooth-damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // Keeps an elasticity of 0 from dividing by zero below.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Do not overshoot.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

}  // namespace

RectTransform* ScrollRect::ViewRect() const { return viewport ? viewport : GetRectTransform(); }

void ScrollRect::Awake() {
  RequireRectTransform(GetSceneObject());
  // Without this, a drag in the first frame would measure its velocity from (0, 0).
  if (content) prevPosition_ = content->anchoredPosition;
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {0, 0};
}

void ScrollRect::RemapReferences(const CloneMap& map) {
  content = map.Map(content);
  viewport = map.Map(viewport.Get());
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  auto* view = ViewRect();
  Rect r = view ? view->GetRect() : Rect{};
  return {r.Min(), r.Max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
  auto* view = ViewRect();
  if (!content || !view) return {};
  Rect r = content->GetRect();
  Vector2 a = view->CanvasToLocal(content->LocalToCanvas(r.Min()));
  Vector2 b = view->CanvasToLocal(content->LocalToCanvas(r.Max()));
  Bounds bounds{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
  // Content smaller than the view counts as filling it, around its pivot.
  Bounds vb = ViewBounds();
  Vector2 excess = vb.Size() - bounds.Size();
  if (excess.x > 0) {
    bounds.min.x -= excess.x * content->pivot->x;
    bounds.max.x += excess.x * (1 - content->pivot->x);
  }
  if (excess.y > 0) {
    bounds.min.y -= excess.y * content->pivot->y;
    bounds.max.y += excess.y * (1 - content->pivot->y);
  }
  return bounds;
}

// Returns what must be added to a move by `delta` so that no gap opens between content and view.
// With the view at y -50..50 and the content at -150..50, a delta of -20 leaves the content's top
// at 30, so the offset is +20.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset{0, 0};
  if (movementType == MovementType::Unrestricted) return offset;
  Bounds cb = ContentBounds(), vb = ViewBounds();
  if (horizontal) {
    float minOffset = vb.min.x - (cb.min.x + delta.x);
    float maxOffset = vb.max.x - (cb.max.x + delta.x);
    // The tolerance keeps rounding errors from counting as a gap, which would keep the spring in
    // LateUpdate busy.
    if (minOffset < -0.001f) {
      offset.x = minOffset;
    } else if (maxOffset > 0.001f) {
      offset.x = maxOffset;
    }
  }
  if (vertical) {
    float minOffset = vb.min.y - (cb.min.y + delta.y);
    float maxOffset = vb.max.y - (cb.max.y + delta.y);
    if (maxOffset > 0.001f) {
      offset.y = maxOffset;
    } else if (minOffset < -0.001f) {
      offset.y = minOffset;
    }
  }
  return offset;
}

void ScrollRect::ScrollIntoView(const Rect& target) {
  if (!content) return;
  RectTransform* view = viewport ? viewport : GetComponent<RectTransform>();
  if (!view) return;
  const Rect v = view->CanvasRect();
  Vector2 delta{0, 0};
  if (vertical) {
    // A target that sticks out at both ends is aligned by its lower edge, as this test comes
    // first.
    if (target.YMin() < v.YMin()) delta.y = v.YMin() - target.YMin();  // below the view: content up
    else if (target.YMax() > v.YMax()) delta.y = v.YMax() - target.YMax();
  }
  if (horizontal) {
    if (target.XMin() < v.XMin()) delta.x = v.XMin() - target.XMin();
    else if (target.XMax() > v.XMax()) delta.x = v.XMax() - target.XMax();
  }
  if (delta == Vector2{0, 0}) return;
  Vector2 position = content->anchoredPosition + delta;
  if (movementType != MovementType::Unrestricted) position += CalculateOffset(position - content->anchoredPosition);
  // Leftover velocity would carry the content away again in the next LateUpdate.
  StopMovement();
  SetContentAnchoredPosition(position);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  if (!content) return;
  if (!horizontal) position.x = content->anchoredPosition->x;
  if (!vertical) position.y = content->anchoredPosition->y;
  if (position == content->anchoredPosition) return;
  content->anchoredPosition = position;
  onValueChanged.Invoke(NormalizedPosition());
}

Vector2 ScrollRect::NormalizedPosition() const {
  Bounds cb = ContentBounds(), vb = ViewBounds();
  Vector2 out{0, 0};
  // The distance the content can travel on each axis; where there is none, the result stays 0.
  // With content 300 high in a view of 100, h is 200, and a content top 50 above the view's top
  // gives 0.25.
  float w = cb.Size().x - vb.Size().x, h = cb.Size().y - vb.Size().y;
  if (w > 0) out.x = (vb.min.x - cb.min.x) / w;
  // Vertical: 0 with the content's top at the view's top.
  if (h > 0) out.y = (cb.max.y - vb.max.y) / h;
  return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
  if (!content) return;
  Bounds cb = ContentBounds(), vb = ViewBounds();
  Vector2 p = content->anchoredPosition;
  float w = cb.Size().x - vb.Size().x, h = cb.Size().y - vb.Size().y;
  // Adds the gap between the wanted edge and the present one. Values outside 0..1 are not clamped
  // here, so they place the content past its ends.
  if (w > 0) p.x += (vb.min.x - position.x * w) - cb.min.x;
  if (h > 0) p.y += (vb.max.y + position.y * h) - cb.max.y;
  SetContentAnchoredPosition(p);
  velocity_ = {0, 0};
}

void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({NormalizedPosition().x, v}); }

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  // Stops a glide before any drag has begun.
  velocity_ = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsActive() || !content) return;
  // OnDrag measures from these two starting points instead of adding up event deltas, so
  // corrections at the ends do not build up during a drag.
  pointerStartLocal_ = ViewRect()->CanvasToLocal(e.position);
  contentStart_ = content->anchoredPosition;
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != PointerButton::Left || !IsActive() || !content) return;
  Vector2 local = ViewRect()->CanvasToLocal(e.position);
  Vector2 position = contentStart_ + (local - pointerStartLocal_);
  Vector2 offset = CalculateOffset(position - content->anchoredPosition);
  position += offset;
  // The offset has already put the content back on its bound; this lets it out again by the damped
  // part of the pull.
  if (movementType == MovementType::Elastic) {
    Vector2 view = ViewBounds().Size();
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view.x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view.y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!IsActive() || !content) return;
  Vector2 delta = e.scrollDelta;
  // Wheel up (positive) shows earlier rows: the content moves down.
  delta.y = -delta.y;
  if (vertical && !horizontal) {
    // With one scrolling axis, the larger wheel movement drives it, whichever way the wheel
    // turned.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = content->anchoredPosition + delta * scrollSensitivity;
  // The wheel stops at the ends even in elastic mode, as no rubber part is given back.
  if (movementType != MovementType::Unrestricted) position += CalculateOffset(position - content->anchoredPosition);
  SetContentAnchoredPosition(position);
  velocity_ = {0, 0};
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  float dt = FrameLoop::Main().DeltaTime();
  // Non-zero when the content already stands past an end, for example after an elastic drag is let
  // go.
  Vector2 offset = CalculateOffset({0, 0});
  if (!dragging_ && (offset != Vector2{0, 0} || velocity_ != Vector2{0, 0})) {
    Vector2 position = content->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      float& pos = axis == 0 ? position.x : position.y;
      float& vel = axis == 0 ? velocity_.x : velocity_.y;
      float off = axis == 0 ? offset.x : offset.y;
      if (movementType == MovementType::Elastic && off != 0) {
        if (std::fabs(off) < 0.1f) {
          // The spring's tail is invisible: land on the bound, so that
          // whoever waits for the content to be back (a loop list) sees it.
          pos += off;
          vel = 0;
          continue;
        }
        pos = SmoothDamp(pos, pos + off, vel, elasticity, dt);
        if (std::fabs(vel) < 1) vel = 0;
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of the frame rate: at 0.135, two
        // steps of half a second each keep about 0.367, together 0.135.
        vel *= std::pow(decelerationRate, dt);
        // The decay alone would only approach 0, so speeds below 1 unit per second count as rest.
        if (std::fabs(vel) < 1) vel = 0;
        pos += vel * dt;
      } else {
        vel = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // A glide may have run past the end in this step; clamped content is put back before it is
      // shown.
      offset = CalculateOffset(position - content->anchoredPosition);
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    Vector2 newVelocity = (content->anchoredPosition - prevPosition_) / dt;
    // Blends the measured speed in, so one jerky frame counts little: at dt 0.02 its weight is
    // 0.2, and from 0.1 on it replaces the old value.
    velocity_ = Vector2::Lerp(velocity_, newVelocity, std::min(1.0f, dt * 10));
  }
  // Updated outside drags too, so a new drag does not count earlier movement as its own speed.
  prevPosition_ = content->anchoredPosition;
}

}  // namespace engine
