// The reads that place everything a walk over the canvases meets, kept for
// checking against the scene later: the tree's generation, every rectangle
// met (its layout's bits), the scroll views' viewports and the canvases'
// sorting orders. The hit test's record and the draw walk's record both
// start from these and add what they read besides.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/rect_transform.h"

namespace engine {

class Canvas;
class ScrollRect;

class PlacementReads {
 public:
  // Starts a new record at the tree's generation now.
  void Begin();
  void Read(const RectTransform& rect) { rects_.push_back({&rect, rect.LayoutWords()}); }
  void Read(const ScrollRect& scroll);
  void Read(const Canvas& canvas);

  // Whether the tree and every read still stand as recorded. Rectangles
  // compare by bits: a NaN compares as itself, 0 and -0 as different.
  bool Unchanged() const;

 private:
  struct RectRead {
    const RectTransform* rect;
    RectTransform::LayoutBits bits;
  };
  struct ScrollRead {
    const ScrollRect* scroll;
    const RectTransform* viewport;
  };
  struct CanvasRead {
    const Canvas* canvas;
    int sortingOrder;
  };

  uint64_t generation_ = 0;
  std::vector<RectRead> rects_;
  std::vector<ScrollRead> scrolls_;
  std::vector<CanvasRead> canvases_;
};

}  // namespace engine
