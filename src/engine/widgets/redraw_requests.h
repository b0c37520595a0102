// Areas of the canvas to draw again although no widget's state says so:
// whatever the renderer draws beyond the widgets themselves (a focus ring, an
// overlay) marks the area it covered and the area it covers now here, and the
// next frame of every frame target redraws them. Changes to the widgets
// themselves (colours, sprites, fills, texts, rectangles, active flags, group
// alphas, scroll positions) need no request: the renderer compares what it
// draws with what it drew.
#pragma once

#include <cstdint>
#include <deque>

#include "engine/scene/geometry.h"

namespace engine {

class RedrawRequests {
 public:
  static RedrawRequests& Current();

  // An area in canvas coordinates (y up, origin at the canvas centre).
  void MarkRect(const Rect& canvasRect);
  // The whole frame.
  void MarkAll();

  struct Request {
    uint64_t serial = 0;
    bool all = false;
    Rect rect;
  };
  // Requests after `serial` (the serial a target last consumed); `missed` is
  // set when some of them were already dropped (the target then redraws all).
  template <typename F>
  void ForEachAfter(uint64_t serial, bool& missed, F&& f) const {
    missed = serial < dropped_;
    for (const auto& r : requests_) {
      if (r.serial > serial) f(r);
    }
  }
  uint64_t LastSerial() const { return serial_; }

  // Forgets every request (engine reset: the scene they were for is gone).
  void Clear();

 private:
  static constexpr size_t kKept = 256;
  std::deque<Request> requests_;
  uint64_t serial_ = 0;
  uint64_t dropped_ = 0;  // the newest serial dropped from the front
};

}  // namespace engine
