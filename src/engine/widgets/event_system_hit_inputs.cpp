/*
 * Keeps the settings a hit test read and later compares them with the current ones, to decide
 * whether its result still stands. A record opens with Begin, fills through Read as the walk meets
 * components, and counts only once End has stored the hit. Unchanged compares the point first,
 * then the placement, then the flags of each kind.
 */
#include "engine/widgets/event_system_hit_inputs.h"

#include <cstring>

#include "engine/widgets/canvas_group.h"
#include "engine/widgets/graphic.h"
#include "engine/widgets/rect_mask.h"

namespace engine {

namespace {
// Compares bits, not values: a NaN equals itself, while 0 and -0 differ, which costs no more than
// a new test.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void HitInputs::Begin(Vector2 point) {
  complete_ = false;
  hit_ = nullptr;
  placement_.Begin();
  point_ = point;
  graphics_.clear();
  groups_.clear();
  masks_.clear();
}

uint8_t HitInputs::FlagsOf(const Graphic& graphic) {
  // Packs both settings into one byte for a single comparison: a raycast target that is disabled
  // gives 1, an enabled one 3.
  return static_cast<uint8_t>((graphic.raycastTarget ? 1u : 0u) | (graphic.Enabled() ? 2u : 0u));
}

uint8_t HitInputs::FlagsOf(const CanvasGroup& group) {
  return static_cast<uint8_t>((group.blocksRaycasts ? 1u : 0u) | (group.ignoreParentGroups ? 2u : 0u));
}

void HitInputs::Read(const Graphic& graphic) { graphics_.push_back({&graphic, FlagsOf(graphic)}); }
void HitInputs::Read(const CanvasGroup& group) { groups_.push_back({&group, FlagsOf(group)}); }
void HitInputs::Read(const RectMask2D& mask) { masks_.push_back({&mask, mask.Enabled()}); }

void HitInputs::End(Graphic* hit) {
  hit_ = hit;
  complete_ = true;
}

bool HitInputs::Unchanged(Vector2 point) const {
  if (!complete_ || !SameBits(point.x, point_.x) || !SameBits(point.y, point_.y)) return false;
  // Every component recorded still exists while the placement's generation
  // stands, so it is checked first.
  if (!placement_.Unchanged()) return false;
  for (const GraphicRead& g : graphics_) {
    if (FlagsOf(*g.graphic) != g.flags) return false;
  }
  for (const GroupRead& g : groups_) {
    if (FlagsOf(*g.group) != g.flags) return false;
  }
  for (const MaskRead& m : masks_) {
    if (m.mask->Enabled() != m.enabled) return false;
  }
  return true;
}

}  // namespace engine
