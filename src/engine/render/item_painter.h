// Drawing a frame's items with cairo: images (their sprite, or a plain
// colour, scaled into their rectangle, sliced, tiled or filled) and text
// labels, each under its clip and group alpha. The sprites' surfaces and
// their scaled copies are kept here between frames.
#pragma once

#include <cairo.h>

#include <vector>

#include "engine/render/damage_tracker.h"
#include "engine/render/frame_space.h"
#include "engine/render/scaled_sprites.h"
#include "engine/render/sprite_surfaces.h"
#include "engine/render/text_layouts.h"

namespace engine {

class Image;
class TextBase;

class ItemPainter {
 public:
  explicit ItemPainter(TextLayouts& layouts) : layouts_(layouts) {}

  // Draws the items that touch `box` (all of them without one), in a
  // context placed for a frame of `frameScale` pixels per unit.
  void Draw(cairo_t* cr, const std::vector<DrawnItem>& items, const PixelBox* box, double frameScale);
  // Ends a frame: scaled copies not drawn in it go; with `prune`, so do the
  // surfaces of textures that are gone.
  void EndFrame(bool prune);

 private:
  void ClipFill(cairo_t* cr, const Image& img, const DestRect& d);
  void Blit(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, const DestRect& d,
            double alpha);
  void DrawImage(cairo_t* cr, const Image& img, DestRect d, float groupAlpha);
  void DrawText(cairo_t* cr, const TextBase& text, const DestRect& d, float groupAlpha);
  bool TextContextMatches(cairo_t* cr) const;

  TextLayouts& layouts_;
  SpriteSurfaces surfaces_;
  ScaledSprites scaled_;  // sprite areas scaled to the sizes they are drawn at
  double frameScale_ = 1;
};

// Whether the first item that touches `box` is a plain opaque colour that
// covers every pixel of it whole (so what lay under it does not show and the
// box need not be cleared first).
bool CoveredOpaquely(const std::vector<DrawnItem>& items, const FrameSpace& space, const PixelBox& box);

}  // namespace engine
