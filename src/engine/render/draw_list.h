// Collecting a frame: the items drawing takes from the scene's walk, in
// drawing order, each with everything that decides its pixels and the pixel
// box it may touch. Drawing's own rules apply here: the canvas groups'
// alphas multiply (a group that ignores parent groups starts again from its
// own alpha), and what is wholly transparent or wholly outside its clip is
// left out.
#pragma once

#include <optional>
#include <vector>

#include "engine/render/damage_tracker.h"
#include "engine/render/frame_space.h"

namespace engine {

class Image;
class SceneWalk;
class TextBase;
class TextLayouts;

class DrawList {
 public:
  // Collects the walk's items for a frame placed as `space`. With
  // `previous` (the frame the target shows), a label that is as it was
  // keeps the box it had instead of being laid out again.
  void Collect(const SceneWalk& walk, const FrameSpace& space, TextLayouts& layouts, const DamageTracker* previous);
  void Clear() { items_.clear(); }

  std::vector<DrawnItem>& Items() { return items_; }
  const std::vector<DrawnItem>& Items() const { return items_; }

 private:
  DrawnItem& Add(const Graphic& g, DrawState::Kind kind, const DestRect& d, float alpha, const std::optional<Rect>& clip);
  void AddImage(const Image& img, const DestRect& d, float alpha, const std::optional<Rect>& clip);
  void AddText(const TextBase& text, const DestRect& d, float alpha, const std::optional<Rect>& clip);
  PixelBox TextPixels(const TextBase& text, const DestRect& d);

  std::vector<DrawnItem> items_;
  std::vector<float> groupAlpha_;  // per group of the walk being collected
  // While collecting:
  const FrameSpace* space_ = nullptr;
  TextLayouts* layouts_ = nullptr;
  const DamageTracker* previous_ = nullptr;
  Rect canvasRect_;  // the canvas of the item being added
};

}  // namespace engine
