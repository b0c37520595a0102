#include "engine/widgets/event_system_hit_inputs.h"

#include <cstring>

#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/graphic.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"

namespace engine {

namespace {
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void HitInputs::Begin(Vector2 point) {
  complete_ = false;
  hit_ = nullptr;
  generation_ = SceneObject::TreeGeneration();
  point_ = point;
  rects_.clear();
  settings_.clear();
}

uintptr_t HitInputs::ValueOf(const SettingRead& read) {
  switch (read.kind) {
    case Kind::Graphic: {
      auto* g = static_cast<const Graphic*>(read.component);
      return (g->raycastTarget ? 1u : 0u) | (g->Enabled() ? 2u : 0u);
    }
    case Kind::Group: {
      auto* g = static_cast<const CanvasGroup*>(read.component);
      return (g->blocksRaycasts ? 1u : 0u) | (g->ignoreParentGroups ? 2u : 0u);
    }
    case Kind::Mask: return static_cast<const RectMask2D*>(read.component)->Enabled() ? 1u : 0u;
    case Kind::Scroll: return reinterpret_cast<uintptr_t>(static_cast<const ScrollRect*>(read.component)->viewport);
    case Kind::Canvas:
      return static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<const Canvas*>(read.component)->sortingOrder));
  }
  return 0;
}

void HitInputs::Read(const RectTransform& rect) { rects_.push_back({&rect, rect.LayoutValues()}); }

void HitInputs::Add(const Component* component, Kind kind) {
  SettingRead r{component, kind, 0};
  r.value = ValueOf(r);
  settings_.push_back(r);
}

void HitInputs::Read(const Graphic& graphic) { Add(&graphic, Kind::Graphic); }
void HitInputs::Read(const CanvasGroup& group) { Add(&group, Kind::Group); }
void HitInputs::Read(const RectMask2D& mask) { Add(&mask, Kind::Mask); }
void HitInputs::Read(const ScrollRect& scroll) { Add(&scroll, Kind::Scroll); }
void HitInputs::Read(const Canvas& canvas) { Add(&canvas, Kind::Canvas); }

void HitInputs::End(Graphic* hit) {
  hit_ = hit;
  complete_ = true;
}

bool HitInputs::Unchanged(Vector2 point) const {
  // Every component recorded still exists while the generation stands.
  if (!complete_ || generation_ != SceneObject::TreeGeneration()) return false;
  if (!SameBits(point.x, point_.x) || !SameBits(point.y, point_.y)) return false;
  for (const RectRead& r : rects_) {
    const std::array<float, 12> now = r.rect->LayoutValues();
    if (std::memcmp(now.data(), r.values.data(), sizeof now) != 0) return false;
  }
  for (const SettingRead& s : settings_) {
    if (ValueOf(s) != s.value) return false;
  }
  return true;
}

}  // namespace engine
