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

HitInputs::RectValues HitInputs::ValuesOf(const RectTransform& r) {
  return {{r.anchorMin.x, r.anchorMin.y, r.anchorMax.x, r.anchorMax.y, r.pivot.x, r.pivot.y, r.anchoredPosition.x,
           r.anchoredPosition.y, r.sizeDelta.x, r.sizeDelta.y, r.localScale.x, r.localScale.y}};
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

void HitInputs::Read(const RectTransform& rect) { rects_.push_back({&rect, ValuesOf(rect)}); }

void HitInputs::Read(const Graphic& graphic) {
  SettingRead r{&graphic, Kind::Graphic, 0};
  r.value = ValueOf(r);
  settings_.push_back(r);
}

void HitInputs::Read(const CanvasGroup& group) {
  SettingRead r{&group, Kind::Group, 0};
  r.value = ValueOf(r);
  settings_.push_back(r);
}

void HitInputs::Read(const RectMask2D& mask) {
  SettingRead r{&mask, Kind::Mask, 0};
  r.value = ValueOf(r);
  settings_.push_back(r);
}

void HitInputs::Read(const ScrollRect& scroll) {
  SettingRead r{&scroll, Kind::Scroll, 0};
  r.value = ValueOf(r);
  settings_.push_back(r);
}

void HitInputs::Read(const Canvas& canvas) {
  SettingRead r{&canvas, Kind::Canvas, 0};
  r.value = ValueOf(r);
  settings_.push_back(r);
}

void HitInputs::End(Graphic* hit) {
  hit_ = hit;
  complete_ = true;
}

bool HitInputs::Unchanged(Vector2 point) const {
  // Every component recorded still exists while the generation stands.
  if (!complete_ || generation_ != SceneObject::TreeGeneration()) return false;
  if (!SameBits(point.x, point_.x) || !SameBits(point.y, point_.y)) return false;
  for (const RectRead& r : rects_) {
    const RectValues now = ValuesOf(*r.rect);
    if (std::memcmp(&now, &r.values, sizeof now) != 0) return false;
  }
  for (const SettingRead& s : settings_) {
    if (ValueOf(s) != s.value) return false;
  }
  return true;
}

}  // namespace engine
