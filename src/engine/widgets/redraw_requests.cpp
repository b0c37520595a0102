/*
 * Numbers redraw requests and keeps the newest 256 for the frame targets to read.
 */
#include "engine/widgets/redraw_requests.h"

namespace engine {

RedrawRequests& RedrawRequests::Current() {
  static RedrawRequests requests;
  return requests;
}

void RedrawRequests::MarkRect(const Rect& canvasRect) {
  if (canvasRect.width <= 0 || canvasRect.height <= 0) return;
  requests_.push_back({++serial_, false, canvasRect});
  while (requests_.size() > kKept) {
    // The 257th request drops serial 1, so a target still at 0 learns that it missed something.
    dropped_ = requests_.front().serial;
    requests_.pop_front();
  }
}

void RedrawRequests::MarkAll() {
  // Everything before a full redraw is covered by it.
  requests_.clear();
  requests_.push_back({++serial_, true, {}});
}

// The serial counts on, so serials held by targets stay comparable.
void RedrawRequests::Clear() { requests_.clear(); }

}  // namespace engine
