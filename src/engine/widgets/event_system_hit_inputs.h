// What a hit test read: the tree's generation, the point, and the settings
// of every component it looked at, as they were. A later hit test at the
// same point that would read the same settings of the same tree finds the
// same graphic, so the event system keeps it instead of testing again (a
// pointer resting on the window is tested every frame).
//
// The hit test is a function of exactly what is recorded here: which
// objects and components there are and in what order (the generation), the
// rectangles (which also place everything below them), the raycast-target
// and enabled flags of graphics, the groups' blocksRaycasts and
// ignoreParentGroups, the masks' enabled flags, the scroll views' viewports
// and the canvases' sorting orders. A graphic's hit test must depend on no
// more than its rectangles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene/geometry.h"
#include "engine/scene/rect_transform.h"
#include "engine/widgets/placement_reads.h"

namespace engine {

class Canvas;
class CanvasGroup;
class Graphic;
class RectMask2D;
class ScrollRect;

class HitInputs {
 public:
  // Starts a new record of a hit test at `point`.
  void Begin(Vector2 point);
  void Read(const RectTransform& rect) { placement_.Read(rect); }
  void Read(const Graphic& graphic);
  void Read(const CanvasGroup& group);
  void Read(const RectMask2D& mask);
  void Read(const ScrollRect& scroll) { placement_.Read(scroll); }
  void Read(const Canvas& canvas) { placement_.Read(canvas); }
  // Ends the record with what the test found.
  void End(Graphic* hit);
  // Forgets the record (nothing is kept until the next Begin/End).
  void Forget() { complete_ = false; }

  // Whether a hit test at `point` now would read what was recorded: then
  // Hit() is what it would find.
  bool Unchanged(Vector2 point) const;
  Graphic* Hit() const { return hit_; }

 private:
  // Each kind of read in its own array of plain values, so the check every
  // frame is one straight loop per kind (the placing reads are kept in
  // PlacementReads).
  struct GraphicRead {
    const Graphic* graphic;
    uint8_t flags;  // raycastTarget, enabled
  };
  struct GroupRead {
    const CanvasGroup* group;
    uint8_t flags;  // blocksRaycasts, ignoreParentGroups
  };
  struct MaskRead {
    const RectMask2D* mask;
    bool enabled;
  };
  static uint8_t FlagsOf(const Graphic& graphic);
  static uint8_t FlagsOf(const CanvasGroup& group);

  PlacementReads placement_;
  Vector2 point_;
  bool complete_ = false;
  Graphic* hit_ = nullptr;
  std::vector<GraphicRead> graphics_;
  std::vector<GroupRead> groups_;
  std::vector<MaskRead> masks_;
};

}  // namespace engine
