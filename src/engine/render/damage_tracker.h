// What a frame target (a kept frame surface) showed last, item by item, and
// the pixel boxes that differ in the next frame. Every drawn graphic of a
// frame is recorded with everything that decides its pixels; an item that
// appears, disappears, changes or moves in drawing order damages the boxes it
// covered and covers. The renderer then redraws only the damaged boxes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image/color.h"

namespace engine {

class Graphic;

// A box of frame pixels, [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  long Area() const { return Empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
  bool Meets(const PixelBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
  bool Overlaps(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  static PixelBox Union(const PixelBox& a, const PixelBox& b);
  static PixelBox Intersect(const PixelBox& a, const PixelBox& b);
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// A rectangle in canvas units with the origin at the canvas' top-left
// corner, y down.
struct DestRect {
  double x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const DestRect&, const DestRect&) = default;
};

// Everything that decides the pixels of one drawn graphic.
struct DrawState {
  enum class Kind : uint8_t { Image, Text } kind = Kind::Image;
  DestRect dest;
  bool clipped = false;
  DestRect clip;
  float alpha = 1;  // of the canvas groups above
  Color color;      // the display colour
  // Images.
  const void* sprite = nullptr;
  const void* texture = nullptr;
  int spriteX = 0, spriteY = 0, spriteW = 0, spriteH = 0;
  float borders[4] = {0, 0, 0, 0};
  int type = 0, fillMethod = 0, fillOrigin = 0;
  bool fillClockwise = true, preserveAspect = false;
  float fillAmount = 1;
  // Texts.
  std::string text;
  const void* font = nullptr;
  std::string families;
  int fontSize = 0, fontStyle = 0, alignment = 0, horizontalOverflow = 0, verticalOverflow = 0;
  float lineSpacing = 1;
  bool ellipsis = false, markup = false;

  friend bool operator==(const DrawState&, const DrawState&) = default;
};

struct DrawnItem {
  const Graphic* graphic = nullptr;
  DrawState state;
  PixelBox bounds;  // every pixel the item may touch
};

class DamageTracker {
 public:
  // The item the last frame drew for `graphic`, if any.
  const DrawnItem* Previous(const Graphic* graphic) const;
  // The last frame's items, in drawing order.
  const std::vector<DrawnItem>& Last() const { return last_; }

  // Compares a frame's items (in drawing order) with the last frame's and
  // adds the boxes that differ to `damage`.
  void Compare(const std::vector<DrawnItem>& items, std::vector<PixelBox>& damage);
  // Keeps `items` as the last frame; `items` is left with the frame before
  // (its memory reused for the next).
  void Keep(std::vector<DrawnItem>& items);

  // Merges overlapping and touching boxes; at most `limit` boxes remain (the
  // rest is folded into their bounding box).
  static void Coalesce(std::vector<PixelBox>& boxes, size_t limit = 16);

 private:
  void Index();
  std::vector<DrawnItem> last_;
  std::unordered_map<const Graphic*, size_t> index_;
  std::vector<char> seen_;  // Compare's marks, kept for their memory
};

}  // namespace engine
