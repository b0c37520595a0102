// Tracking damage on a kept frame surface: what the surface showed last
// (attached to it, so it goes with it), and which pixel boxes a new frame
// must draw again there: those of the items that changed (DamageTracker),
// of the redraw requests made since (RedrawRequests), and where the focus
// ring was and is when it moved. A surface that has never been drawn, or
// changes size or background, is drawn whole.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/image/color.h"
#include "engine/render/damage_tracker.h"
#include "engine/render/frame_space.h"
#include "engine/scene/geometry.h"

namespace engine {

class FrameTarget {
 public:
  static FrameTarget& Of(cairo_surface_t* surface);

  // Whether a frame of this size and background must be drawn whole.
  bool NeedsWhole(int width, int height, const Color& background) const;
  // Whether the scene has not changed since the last frame shown, nor a
  // redraw been asked for: the frame is that frame again.
  bool Unchanged() const;
  // The last frame shown, item by item.
  const DamageTracker& Shown() const { return tracker_; }

  // The boxes a frame of `items` (collected from the scene at `sceneStamp`)
  // must draw again, merged and within the canvas, into `boxes`; `full`
  // becomes true when everything must be drawn (a request for all of it, or
  // requests missed). The frame's size, background and stamp are noted as
  // shown; Keep then takes its items.
  void Damage(const std::vector<DrawnItem>& items, uint64_t sceneStamp, const FrameSpace& space, int width, int height,
              const Color& background, bool& full, std::vector<PixelBox>& boxes);
  // Keeps `items` as the frame shown (`items` is left with memory to reuse).
  void Keep(std::vector<DrawnItem>& items) { tracker_.Keep(items); }

 private:
  DamageTracker tracker_;
  bool drawn_ = false;
  int width_ = 0, height_ = 0;
  Color background_;
  uint64_t requestSerial_ = 0;
  // The area the focus ring covered in the last frame drawn, if one showed.
  std::optional<Rect> focusRing_;
  // The scene's change count when the frame shown was collected: while it
  // stands, the scene is as that frame showed it.
  uint64_t sceneStamp_ = 0;
  std::vector<PixelBox> scratch_;
};

}  // namespace engine
