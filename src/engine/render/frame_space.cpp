#include "engine/render/frame_space.h"

#include <algorithm>
#include <cmath>

#include "engine/widgets/canvas.h"

namespace engine {

FrameSpace FrameSpace::Of(int width, int height) {
  FrameSpace f;
  CanvasPlacement& p = f.placement;
  p.scale = std::min(width / static_cast<double>(Canvas::kReferenceSize.x),
                     height / static_cast<double>(Canvas::kReferenceSize.y));
  p.offsetX = (width - Canvas::kReferenceSize.x * p.scale) / 2;
  p.offsetY = (height - Canvas::kReferenceSize.y * p.scale) / 2;
  f.canvasBox = {static_cast<int>(std::floor(p.offsetX)), static_cast<int>(std::floor(p.offsetY)),
                 static_cast<int>(std::ceil(p.offsetX + Canvas::kReferenceSize.x * p.scale)),
                 static_cast<int>(std::ceil(p.offsetY + Canvas::kReferenceSize.y * p.scale))};
  f.canvasBox = PixelBox::Intersect(f.canvasBox, {0, 0, width, height});
  return f;
}

DestRect FrameSpace::FromCentred(const Rect& r) {
  return {r.x + Canvas::kReferenceSize.x / 2, Canvas::kReferenceSize.y / 2 - r.YMax(), r.width, r.height};
}

PixelBox FrameSpace::Pixels(const DestRect& d, int margin) const {
  const auto& p = placement;
  PixelBox b{static_cast<int>(std::floor(p.offsetX + d.x * p.scale)) - margin,
             static_cast<int>(std::floor(p.offsetY + d.y * p.scale)) - margin,
             static_cast<int>(std::ceil(p.offsetX + (d.x + d.w) * p.scale)) + margin,
             static_cast<int>(std::ceil(p.offsetY + (d.y + d.h) * p.scale)) + margin};
  return PixelBox::Intersect(b, canvasBox);
}

bool FrameSpace::Covers(const DestRect& d, const PixelBox& box) const {
  const auto& p = placement;
  return p.offsetX + d.x * p.scale <= box.x0 && p.offsetY + d.y * p.scale <= box.y0 &&
         p.offsetX + (d.x + d.w) * p.scale >= box.x1 && p.offsetY + (d.y + d.h) * p.scale >= box.y1;
}

}  // namespace engine
