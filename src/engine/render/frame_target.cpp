#include "engine/render/frame_target.h"

#include "engine/render/focus_ring.h"
#include "engine/scene/change_count.h"
#include "engine/widgets/redraw_requests.h"

namespace engine {

namespace {
cairo_user_data_key_t kFrameTargetKey;
}  // namespace

FrameTarget& FrameTarget::Of(cairo_surface_t* surface) {
  auto* t = static_cast<FrameTarget*>(cairo_surface_get_user_data(surface, &kFrameTargetKey));
  if (t) return *t;
  t = new FrameTarget();
  cairo_surface_set_user_data(surface, &kFrameTargetKey, t, [](void* p) { delete static_cast<FrameTarget*>(p); });
  return *t;
}

bool FrameTarget::NeedsWhole(int width, int height, const Color& background) const {
  return !drawn_ || width_ != width || height_ != height || !(background_ == background);
}

bool FrameTarget::Unchanged() const {
  return RedrawRequests::Current().LastSerial() == requestSerial_ && sceneStamp_ == ChangeCounted::SceneChanges();
}

void FrameTarget::Damage(const std::vector<DrawnItem>& items, uint64_t sceneStamp, const FrameSpace& space, int width,
                         int height, const Color& background, bool& full, std::vector<PixelBox>& boxes) {
  std::vector<PixelBox>& damage = scratch_;
  damage.clear();
  auto& requests = RedrawRequests::Current();
  if (!full) {
    bool missed = false;
    requests.ForEachAfter(requestSerial_, missed, [&](const RedrawRequests::Request& r) {
      full = full || r.all;
      damage.push_back(space.Pixels(FrameSpace::FromCentred(r.rect), 1));
    });
    full = full || missed;
  }
  requestSerial_ = requests.LastSerial();
  // The focus ring is drawn beyond the widgets: where it was and where it
  // is now are drawn again when it moves, appears or goes.
  std::optional<Rect> ring = FocusRingBounds();
  if (!full && !SameRect(ring, focusRing_)) {
    for (const auto& r : {focusRing_, ring}) {
      if (r) damage.push_back(space.Pixels(FrameSpace::FromCentred(*r), 1));
    }
  }
  focusRing_ = ring;
  if (!full) tracker_.Compare(items, damage);
  drawn_ = true;
  width_ = width;
  height_ = height;
  background_ = background;
  sceneStamp_ = sceneStamp;

  boxes.clear();
  if (full) return;
  DamageTracker::Coalesce(damage);
  for (const auto& b : damage) {
    PixelBox box = PixelBox::Intersect(b, space.canvasBox);
    if (!box.Empty()) boxes.push_back(box);
  }
}

}  // namespace engine
