#include "engine/widgets/event_system_hit_inputs.h"

#include <cstring>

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
  graphics_.clear();
  groups_.clear();
  masks_.clear();
  scrolls_.clear();
  canvases_.clear();
}

uint8_t HitInputs::FlagsOf(const Graphic& graphic) {
  return static_cast<uint8_t>((graphic.raycastTarget ? 1u : 0u) | (graphic.Enabled() ? 2u : 0u));
}

uint8_t HitInputs::FlagsOf(const CanvasGroup& group) {
  return static_cast<uint8_t>((group.blocksRaycasts ? 1u : 0u) | (group.ignoreParentGroups ? 2u : 0u));
}

void HitInputs::Read(const RectTransform& rect) { rects_.push_back({&rect, rect.LayoutWords()}); }
void HitInputs::Read(const Graphic& graphic) { graphics_.push_back({&graphic, FlagsOf(graphic)}); }
void HitInputs::Read(const CanvasGroup& group) { groups_.push_back({&group, FlagsOf(group)}); }
void HitInputs::Read(const RectMask2D& mask) { masks_.push_back({&mask, mask.Enabled()}); }
void HitInputs::Read(const ScrollRect& scroll) { scrolls_.push_back({&scroll, scroll.viewport}); }
void HitInputs::Read(const Canvas& canvas) { canvases_.push_back({&canvas, canvas.sortingOrder}); }

void HitInputs::End(Graphic* hit) {
  hit_ = hit;
  complete_ = true;
}

bool HitInputs::Unchanged(Vector2 point) const {
  // Every component recorded still exists while the generation stands.
  if (!complete_ || generation_ != SceneObject::TreeGeneration()) return false;
  if (!SameBits(point.x, point_.x) || !SameBits(point.y, point_.y)) return false;
  for (const RectRead& r : rects_) {
    if (!r.rect->LayoutIs(r.bits)) return false;
  }
  for (const GraphicRead& g : graphics_) {
    if (FlagsOf(*g.graphic) != g.flags) return false;
  }
  for (const GroupRead& g : groups_) {
    if (FlagsOf(*g.group) != g.flags) return false;
  }
  for (const MaskRead& m : masks_) {
    if (m.mask->Enabled() != m.enabled) return false;
  }
  for (const ScrollRead& s : scrolls_) {
    if (s.scroll->viewport != s.viewport) return false;
  }
  for (const CanvasRead& c : canvases_) {
    if (c.canvas->sortingOrder != c.sortingOrder) return false;
  }
  return true;
}

}  // namespace engine
