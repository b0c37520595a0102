// What collecting a frame's draw list read of the scene, beside the drawn
// graphics' own settings: the tree's generation, every rectangle met on the
// walk (which also places everything below it), the canvas groups' alphas
// and ignoreParentGroups, the graphics' enabled flags, the masks' enabled
// flags, the scroll views' viewports and the canvases' sorting orders.
//
// While all of these read as they did, the walk visits the same graphics in
// the same order, with the same rectangles, clips and group alphas; what is
// left to compare is each graphic's own settings (which the renderer
// compares with the draw list it kept). A NaN never reads as unchanged (the
// draw list, comparing with ==, sees it change every frame).
//
// The check runs every idle frame, so each kind of read is kept in its own
// array of plain values: comparing is one straight loop per kind, with no
// branch on what an entry is.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene/rect_transform.h"
#include "engine/widgets/placement_reads.h"

namespace engine {

class Canvas;
class CanvasGroup;
class Graphic;
class RectMask2D;
class ScrollRect;
class UIBehaviour;

class DrawInputs {
 public:
  // Starts a new record (the last is forgotten).
  void Begin();
  void Read(const RectTransform& rect);
  void Read(const CanvasGroup& group);
  void Read(const Graphic& graphic);
  void Read(const RectMask2D& mask);
  void Read(const ScrollRect& scroll) { placement_.Read(scroll); }
  void Read(const Canvas& canvas) { placement_.Read(canvas); }
  // Ends the record: it now stands for the walk just done.
  void End() { complete_ = true; }
  void Forget() { complete_ = false; }

  // Whether a walk now would read what was recorded.
  bool Unchanged() const;

 private:
  struct GroupRead {
    const CanvasGroup* group;
    uint32_t alphaBits;
    bool ignoreParentGroups;
  };
  // A graphic's or a mask's enabled flag.
  struct EnabledRead {
    const UIBehaviour* behaviour;
    bool enabled;
  };
  void ReadEnabled(const UIBehaviour& behaviour);

  PlacementReads placement_;
  bool complete_ = false;
  bool unordered_ = false;  // a NaN was read
  std::vector<GroupRead> groups_;
  std::vector<EnabledRead> enabled_;
};

}  // namespace engine
