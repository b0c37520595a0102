// What a frame target (a kept frame surface) showed last, item by item, and
// the pixel boxes that differ in the next frame. Every drawn graphic of a
// frame is recorded with everything that decides its pixels; an item that
// appears, disappears, changes or moves in drawing order damages the boxes it
// covered and covers. The renderer then redraws only the damaged boxes.
#pragma once

#include <cstdint>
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

// Everything that decides the pixels of one drawn graphic: where it goes,
// its clip and group alpha, and its own settings and those of the sprite or
// font it shows, as their change stamps (see ChangeCounted). Any setting
// that notes its changes is so covered, however many a widget has.
struct DrawState {
  enum class Kind : uint8_t { Image, Text } kind = Kind::Image;
  DestRect dest;
  bool clipped = false;
  DestRect clip;
  float alpha = 1;  // of the canvas groups above
  uint64_t settings = 0;           // the graphic's change stamp
  const void* source = nullptr;    // the sprite shown, or the font
  uint64_t sourceSettings = 0;     // its change stamp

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
