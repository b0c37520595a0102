// The rectangle every UI object carries: where it sits inside its parent's
// rectangle and how big it is.
//
// The anchors (anchorMin, anchorMax, fractions of the parent's rectangle)
// mark a point or an area of the parent. The object's size is the anchored
// area plus sizeDelta; anchoredPosition is the offset of the object's pivot
// (a fraction of its own rectangle) from the point of the anchored area that
// the pivot names. offsetMin and offsetMax are the same layout seen as the
// distances of the lower-left and upper-right corners from their anchors.
//
// localPosition is the pivot in the parent's own coordinates (whose origin is
// the parent's pivot); localScale scales the object and its children about
// its pivot. The y axis points up. An object without a parent rectangle (the
// root of a canvas) is laid out against an empty rectangle at the origin.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/change_count.h"
#include "engine/scene/component.h"
#include "engine/scene/geometry.h"

namespace engine {

class RectTransform : public Component {
 public:
  RectTransform() = default;

  // The layout's settings note their changes (see ChangeCounted).
  Noted<Vector2> anchorMin{this, {0.5f, 0.5f}};
  Noted<Vector2> anchorMax{this, {0.5f, 0.5f}};
  Noted<Vector2> pivot{this, {0.5f, 0.5f}};
  Noted<Vector2> anchoredPosition{this, {0, 0}};
  Noted<Vector2> sizeDelta{this, {100, 100}};
  float positionZ = 0;
  Noted<Vector2> localScale{this, {1, 1}};

  // The rectangle in the object's own coordinates (origin at the pivot).
  Rect GetRect() const;
  Rect rect() const { return GetRect(); }
  Vector2 Size() const { return GetRect().Size(); }

  Vector2 OffsetMin() const;
  Vector2 OffsetMax() const;
  void SetOffsetMin(Vector2 value);
  void SetOffsetMax(Vector2 value);
  // Makes the object cover its anchored area exactly (both offsets zero).
  void Stretch(Vector2 min = {0, 0}, Vector2 max = {1, 1});

  Vector3 LocalPosition() const;
  void SetLocalPosition(Vector3 position);
  void SetLocalScale(Vector2 scale) { localScale = scale; }
  void SetSizeWithCurrentAnchors(bool horizontal, float size);

  // The parent's rectangle, when the parent object carries one. Kept while
  // the scene's shape stays the same (layout and drawing ask it of every
  // level above every graphic, every frame).
  RectTransform* ParentRect() const;

  // Canvas coordinates (the space of the root object's parent): a point of
  // this object's own space, and back.
  Vector2 LocalToCanvas(Vector2 local) const;
  Vector2 CanvasToLocal(Vector2 canvas) const;
  // Product of the scales from the root down to this object.
  Vector2 CanvasScale() const;
  // This object's rectangle in canvas coordinates.
  Rect CanvasRect() const;

  std::string TypeName() const override { return "RectTransform"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<RectTransform>(*this); }

 private:
  Rect ParentLocalRect() const;

  // What ParentRect found, and the scene's tree generation then. A copy
  // starts without it (it is attached elsewhere).
  struct ParentCache {
    RectTransform* rect = nullptr;
    uint64_t generation = 0;
    bool valid = false;
    ParentCache() = default;
    ParentCache(const ParentCache&) {}
    ParentCache& operator=(const ParentCache&) { return *this; }
  };
  mutable ParentCache parent_;
};

// The rectangle of an object; none when it has none.
RectTransform* GetRectTransform(const class SceneObject* obj);

}  // namespace engine
