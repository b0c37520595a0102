#include "engine/render/draw_inputs.h"

#include <cmath>
#include <cstring>

#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/graphic.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"

namespace engine {

namespace {
uint32_t BitsOf(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
}  // namespace

void DrawInputs::Begin() {
  complete_ = false;
  unordered_ = false;
  generation_ = SceneObject::TreeGeneration();
  rects_.clear();
  groups_.clear();
  enabled_.clear();
  scrolls_.clear();
  canvases_.clear();
}

void DrawInputs::Read(const RectTransform& rect) {
  rects_.push_back({&rect, rect.LayoutWords()});
  for (float v : rect.LayoutValues()) unordered_ |= std::isnan(v);
}

void DrawInputs::Read(const CanvasGroup& group) {
  groups_.push_back({&group, BitsOf(group.alpha), group.ignoreParentGroups});
  unordered_ |= std::isnan(group.alpha);
}

void DrawInputs::ReadEnabled(const UIBehaviour& behaviour) { enabled_.push_back({&behaviour, behaviour.Enabled()}); }
void DrawInputs::Read(const Graphic& graphic) { ReadEnabled(graphic); }
void DrawInputs::Read(const RectMask2D& mask) { ReadEnabled(mask); }
void DrawInputs::Read(const ScrollRect& scroll) { scrolls_.push_back({&scroll, scroll.viewport}); }
void DrawInputs::Read(const Canvas& canvas) { canvases_.push_back({&canvas, canvas.sortingOrder}); }

bool DrawInputs::Unchanged() const {
  // Every component recorded still exists while the generation stands.
  if (!complete_ || unordered_ || generation_ != SceneObject::TreeGeneration()) return false;
  // With no NaN recorded, the same bits are the same values (and values
  // that are equal with other bits, 0 and -0, read as changed: a walk more,
  // nothing missed).
  for (const RectRead& r : rects_) {
    if (!r.rect->LayoutIs(r.bits)) return false;
  }
  for (const EnabledRead& e : enabled_) {
    if (e.behaviour->Enabled() != e.enabled) return false;
  }
  for (const GroupRead& g : groups_) {
    if (BitsOf(g.group->alpha) != g.alphaBits || g.group->ignoreParentGroups != g.ignoreParentGroups) return false;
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
