// Where the canvas lands in a frame: its scale and offset, the canvas'
// pixels, and the change from canvas rectangles (y up, origin at the
// canvas' centre) to drawing rectangles (y down, origin at the canvas'
// top-left corner) and to the pixel boxes they may touch.
#pragma once

#include "engine/render/damage_tracker.h"
#include "engine/scene/geometry.h"

namespace engine {

// Scale and offset of the canvas' top-left corner, in pixels.
struct CanvasPlacement {
  double scale = 1;
  double offsetX = 0;
  double offsetY = 0;
};

struct FrameSpace {
  CanvasPlacement placement;
  PixelBox canvasBox;  // the canvas' pixels in the frame

  // The canvas placed in a frame of this size.
  static FrameSpace Of(int width, int height);

  // A canvas rectangle in drawing units, on the canvas whose own rectangle
  // is `canvas`.
  static DestRect ToDest(const Rect& r, const Rect& canvas) {
    return {r.x - canvas.x, canvas.YMax() - r.YMax(), r.width, r.height};
  }
  // A rectangle given by its canvas units, y up from the centre.
  static DestRect FromCentred(const Rect& r);
  // The pixels a drawing rectangle may touch (antialiased edges and
  // filtering included, `margin` pixels round it), within the canvas.
  PixelBox Pixels(const DestRect& d, int margin) const;
  // Whether the drawing rectangle covers every pixel of `box` whole.
  bool Covers(const DestRect& d, const PixelBox& box) const;
};

}  // namespace engine
