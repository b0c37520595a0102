#include "engine/scene/rect_transform.h"

#include "engine/scene/scene_object.h"

#include <algorithm>

namespace engine {

namespace {
// The point of the anchored area that the pivot names, as a fraction of the
// parent's rectangle.
Vector2 AnchorPoint(Vector2 min, Vector2 max, Vector2 pivot) {
  // With anchors 0.2 and 0.6 and pivot 0.5 this gives 0.4; when both anchors are equal the pivot
  // drops out.
  return {min.x + (max.x - min.x) * pivot.x, min.y + (max.y - min.y) * pivot.y};
}
}  // namespace

RectTransform* GetRectTransform(const SceneObject* obj) { return obj ? obj->GetComponent<RectTransform>() : nullptr; }

RectTransform* RectTransform::ParentRect() const {
  // Which rectangle is the parent's changes only with the scene's shape:
  // this component's object, that object's parent, and the parent's
  // components.
  const uint64_t generation = SceneObject::TreeGeneration();
  // The valid flag is separate because null is an answer worth keeping too: a root would otherwise
  // search again on each call.
  if (parent_.valid && parent_.generation == generation) return parent_.rect;
  auto* obj = GetSceneObject();
  parent_.rect = obj ? GetRectTransform(obj->Parent()) : nullptr;
  parent_.generation = generation;
  parent_.valid = true;
  return parent_.rect;
}

Rect RectTransform::ParentLocalRect() const {
  if (auto* parent = ParentRect()) return parent->GetRect();
  return {};
}

Rect RectTransform::GetRect() const {
  Rect parent = ParentLocalRect();
  Vector2 size = Vector2::Scale(parent.Size(), anchorMax - anchorMin) + sizeDelta;
  return {-pivot->x * size.x, -pivot->y * size.y, size.x, size.y};
}

Vector2 RectTransform::OffsetMin() const { return anchoredPosition - Vector2::Scale(sizeDelta, pivot); }

Vector2 RectTransform::OffsetMax() const {
  return anchoredPosition + Vector2::Scale(sizeDelta, Vector2{1, 1} - pivot);
}

// Moves the lower-left corner and leaves OffsetMax as it was. With pivot 0.5, sizeDelta 100 and
// position 0, OffsetMin is -50; setting -30 gives sizeDelta 80 and position 10, and OffsetMax is
// still 50.
void RectTransform::SetOffsetMin(Vector2 value) {
  Vector2 offset = value - OffsetMin();
  sizeDelta -= offset;
  anchoredPosition += Vector2::Scale(offset, Vector2{1, 1} - pivot);
}

void RectTransform::SetOffsetMax(Vector2 value) {
  Vector2 offset = value - OffsetMax();
  sizeDelta += offset;
  // Weighting by the pivot, not its complement, is what keeps OffsetMin fixed here.
  anchoredPosition += Vector2::Scale(offset, pivot);
}

void RectTransform::Stretch(Vector2 min, Vector2 max) {
  anchorMin = min;
  anchorMax = max;
  SetOffsetMin({0, 0});
  SetOffsetMax({0, 0});
}

Vector3 RectTransform::LocalPosition() const {
  Rect parent = ParentLocalRect();
  // parent.Min() is measured from the parent's pivot, so a parent 200 wide with pivot 0.5 puts
  // anchor 0 at -100.
  Vector2 anchorRef = parent.Min() + Vector2::Scale(parent.Size(), AnchorPoint(anchorMin, anchorMax, pivot));
  Vector2 p = anchorRef + anchoredPosition;
  return {p.x, p.y, positionZ};
}

// The inverse of LocalPosition for the parent's present size: anchors stay, and a later resize of
// the parent can move the object again.
void RectTransform::SetLocalPosition(Vector3 position) {
  Rect parent = ParentLocalRect();
  Vector2 anchorRef = parent.Min() + Vector2::Scale(parent.Size(), AnchorPoint(anchorMin, anchorMax, pivot));
  anchoredPosition = position.XY() - anchorRef;
  positionZ = position.z;
}

void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
  Rect parent = ParentLocalRect();
  if (horizontal) {
    sizeDelta = {size - parent.width * (anchorMax->x - anchorMin->x), sizeDelta->y};
  } else {
    sizeDelta = {sizeDelta->x, size - parent.height * (anchorMax->y - anchorMin->y)};
  }
}

Vector2 RectTransform::LocalToCanvas(Vector2 local) const {
  Vector2 inParent = LocalPosition().XY() + Vector2::Scale(local, localScale);
  if (auto* parent = ParentRect()) return parent->LocalToCanvas(inParent);
  return inParent;
}

Vector2 RectTransform::CanvasToLocal(Vector2 canvas) const {
  Vector2 inParent = canvas;
  if (auto* parent = ParentRect()) inParent = parent->CanvasToLocal(canvas);
  Vector2 d = inParent - LocalPosition().XY();
  return {localScale->x != 0 ? d.x / localScale->x : 0, localScale->y != 0 ? d.y / localScale->y : 0};
}

Vector2 RectTransform::CanvasScale() const {
  Vector2 s = localScale;
  if (auto* parent = ParentRect()) s = Vector2::Scale(s, parent->CanvasScale());
  return s;
}

Rect RectTransform::CanvasRect() const {
  // The same sums as GetRect and LocalToCanvas, but each level's rectangle
  // is worked out once, from the root down, instead of again for every
  // level below it (drawing asks this of every graphic every frame).
  constexpr size_t kMaxDepth = 32;
  const RectTransform* chain[kMaxDepth];
  size_t n = 0;
  for (const RectTransform* t = this; t; t = t->ParentRect()) {
    if (n == kMaxDepth) {
      Rect r = GetRect();
      Vector2 a = LocalToCanvas(r.Min()), b = LocalToCanvas(r.Max());
      return Rect::FromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    chain[n++] = t;
  }
  // Each level's pivot in its parent's space, from the root down.
  Vector2 positions[kMaxDepth];
  Rect parent, own;
  for (size_t i = n; i-- > 0;) {
    const RectTransform* t = chain[i];
    Vector2 anchorRef = parent.Min() + Vector2::Scale(parent.Size(), AnchorPoint(t->anchorMin, t->anchorMax, t->pivot));
    positions[i] = anchorRef + t->anchoredPosition;
    Vector2 size = Vector2::Scale(parent.Size(), t->anchorMax - t->anchorMin) + t->sizeDelta;
    own = {-t->pivot->x * size.x, -t->pivot->y * size.y, size.x, size.y};
    parent = own;
  }
  auto toCanvas = [&](Vector2 p) {
    for (size_t i = 0; i < n; ++i) p = positions[i] + Vector2::Scale(p, chain[i]->localScale);
    return p;
  };
  Vector2 a = toCanvas(own.Min()), b = toCanvas(own.Max());
  return Rect::FromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
}

}  // namespace engine
