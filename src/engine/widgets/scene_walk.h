// The one walk over the scene's canvases that drawing and pointer hits both
// read: every enabled graphic on an active object, in drawing order (the
// canvases by sorting order, each object after its parent and before its
// later siblings, an object's graphics in component order), with its
// rectangle, the clip of the masks and scroll viewports above it, and the
// canvas groups above it.
//
// The clip rule lives here alone: an object clips what lies under it when it
// carries an enabled RectMask2D or is the viewport of a scroll view on itself
// or its parent. Nothing under an empty clip is listed (it can be neither
// seen nor hit). The groups' rules are the readers' own: drawing multiplies
// their alphas, hit tests ask whether they let pointers through; for both, a
// group that ignores parent groups ignores every group listed before it.
//
// The walk is done again only when the scene changed since the last one
// (ChangeCounted::SceneChanges), so a frame in which nothing changed pays for
// one comparison. Everything it lists stays alive until the scene changes.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/scene/geometry.h"

namespace engine {

class Canvas;
class CanvasGroup;
class Component;
class Graphic;
class ScrollRect;
class SceneObject;

class SceneWalk {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // What a graphic is to drawing: an image, a text label, or something
  // that draws nothing of its own (an invisible touch area).
  enum class Kind : uint8_t { Image, Text, Other };

  struct Item {
    Graphic* graphic = nullptr;
    Kind kind = Kind::Other;
    bool clipped = false;
    uint32_t canvas = 0;         // index into Canvases()
    uint32_t group = kNone;      // the innermost group above it (Groups())
    Rect rect;                   // the graphic's rectangle, canvas coordinates
    Rect clip;                   // the clipping rectangles above it, intersected
    Vector2 clipMin, clipMax;    // their common edges (clipMin <= p < clipMax)
    // Whether a canvas point lies inside every clipping rectangle above.
    bool ClipContains(Vector2 p) const {
      return !clipped || (p.x >= clipMin.x && p.x < clipMax.x && p.y >= clipMin.y && p.y < clipMax.y);
    }
  };

  // A canvas group and the next one above it: those on the same object
  // earlier in component order, then those of the objects above.
  struct GroupLink {
    const CanvasGroup* group = nullptr;
    uint32_t above = kNone;
  };

  struct CanvasEntry {
    Canvas* canvas = nullptr;
    Rect rect;  // the canvas' own rectangle
  };

  // The walk of the scene's active canvases, brought up to date.
  static const SceneWalk& Scene();

  // Walks one canvas only (drawing a single canvas).
  void WalkCanvas(Canvas* canvas);

  const std::vector<Item>& Items() const { return items_; }
  // Listed parents first: a link's `above` comes before it.
  const std::vector<GroupLink>& Groups() const { return groups_; }
  const std::vector<CanvasEntry>& Canvases() const { return canvases_; }
  // The scene change count the walk stands for.
  uint64_t Stamp() const { return stamp_; }

 private:
  enum class Role : uint8_t { Group, Image, Text, OtherGraphic, Mask, Scroll, Rect, Other };
  Role RoleOf(Component* c);
  void Clear();
  void AddCanvas(Canvas* canvas);
  void Walk(SceneObject* obj, uint32_t group, bool clipped, Rect clip, Vector2 clipMin, Vector2 clipMax,
            const ScrollRect* parentScroll);

  std::vector<Item> items_;
  std::vector<GroupLink> groups_;
  std::vector<CanvasEntry> canvases_;
  std::vector<std::pair<Graphic*, Role>> graphicsScratch_;
  uint64_t stamp_ = 0;
  bool walked_ = false;
  // Found once per class: a failed cast across the class tree is the
  // dearest part of a walk.
  std::unordered_map<const std::type_info*, Role> roles_;
};

}  // namespace engine
