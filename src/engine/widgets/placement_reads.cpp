/*
 * Records what a walk read so that its result can be reused while nothing has changed. Begin comes
 * before the reads; Unchanged compares the generation first and follows the recorded pointers only
 * if it matches, as they may dangle otherwise.
 */
#include "engine/widgets/placement_reads.h"

#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/scroll_rect.h"

namespace engine {

void PlacementReads::Begin() {
  generation_ = SceneObject::TreeGeneration();
  // Clearing keeps the vectors' capacity, so repeated walks reuse it.
  rects_.clear();
  scrolls_.clear();
  canvases_.clear();
}

void PlacementReads::Read(const ScrollRect& scroll) { scrolls_.push_back({&scroll, scroll.viewport}); }
void PlacementReads::Read(const Canvas& canvas) { canvases_.push_back({&canvas, canvas.sortingOrder}); }

bool PlacementReads::Unchanged() const {
  // Every component recorded still exists while the generation stands.
  if (generation_ != SceneObject::TreeGeneration()) return false;
  for (const RectRead& r : rects_) {
    if (!r.rect->LayoutIs(r.bits)) return false;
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
