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

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/geometry.h"

namespace engine {

class RectTransform : public Component {
 public:
  RectTransform() = default;

  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};
  float positionZ = 0;
  Vector2 localScale{1, 1};

  // The twelve numbers of its own layout that place it and everything below
  // it on a canvas (anchors, pivot, position, size, scale; not positionZ).
  // Records that must see any layout change compare these.
  std::array<float, 12> LayoutValues() const {
    return {anchorMin.x,        anchorMin.y,        anchorMax.x, anchorMax.y, pivot.x,      pivot.y,
            anchoredPosition.x, anchoredPosition.y, sizeDelta.x, sizeDelta.y, localScale.x, localScale.y};
  }
  // The same twelve numbers as their bits, two to a word. A record keeps
  // these and asks LayoutIs, which reads and compares all of them in one
  // pass with no branch per number; bits compare a NaN as itself and 0 and
  // -0 as different.
  using LayoutBits = std::array<uint64_t, 6>;
  LayoutBits LayoutWords() const {
    return {Word(anchorMin), Word(anchorMax), Word(pivot), Word(anchoredPosition), Word(sizeDelta), Word(localScale)};
  }
  bool LayoutIs(const LayoutBits& bits) const {
    return ((Word(anchorMin) ^ bits[0]) | (Word(anchorMax) ^ bits[1]) | (Word(pivot) ^ bits[2]) |
            (Word(anchoredPosition) ^ bits[3]) | (Word(sizeDelta) ^ bits[4]) | (Word(localScale) ^ bits[5])) == 0;
  }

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
  static uint64_t Word(Vector2 v) {
    static_assert(sizeof v == sizeof(uint64_t));
    uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
  }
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
