#include "engine/render/draw_inputs.h"

#include <cmath>
#include <cstring>

#include "engine/widgets/canvas_group.h"
#include "engine/widgets/graphic.h"
#include "engine/widgets/rect_mask.h"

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
  placement_.Begin();
  groups_.clear();
  enabled_.clear();
}

void DrawInputs::Read(const RectTransform& rect) {
  placement_.Read(rect);
  for (float v : rect.LayoutValues()) unordered_ |= std::isnan(v);
}

void DrawInputs::Read(const CanvasGroup& group) {
  groups_.push_back({&group, BitsOf(group.alpha), group.ignoreParentGroups});
  unordered_ |= std::isnan(group.alpha);
}

void DrawInputs::ReadEnabled(const UIBehaviour& behaviour) { enabled_.push_back({&behaviour, behaviour.Enabled()}); }
void DrawInputs::Read(const Graphic& graphic) { ReadEnabled(graphic); }
void DrawInputs::Read(const RectMask2D& mask) { ReadEnabled(mask); }

bool DrawInputs::Unchanged() const {
  // With no NaN recorded, the same bits are the same values (and values
  // that are equal with other bits, 0 and -0, read as changed: a walk more,
  // nothing missed). Every component recorded still exists while the
  // placement's generation stands, so it is checked first.
  if (!complete_ || unordered_ || !placement_.Unchanged()) return false;
  for (const EnabledRead& e : enabled_) {
    if (e.behaviour->Enabled() != e.enabled) return false;
  }
  for (const GroupRead& g : groups_) {
    if (BitsOf(g.group->alpha) != g.alphaBits || g.group->ignoreParentGroups != g.ignoreParentGroups) return false;
  }
  return true;
}

}  // namespace engine
