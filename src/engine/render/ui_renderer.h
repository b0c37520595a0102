// Draws canvases into frames with cairo and pango: every active root canvas
// in sorting order, each object after its parent and before its later
// siblings (so later siblings are drawn over earlier ones: the layers of a
// canvas in their sibling order). Images draw their sprite (or a plain
// colour) scaled into their rectangle, sliced or filled; text labels draw in
// their font; canvas groups multiply their alpha into everything under
// them; scroll viewports and RectMask2D clip what lies under them.
//
// Frames drawn into a kept surface are drawn again only where something
// changed (see DrawScene); the pixels are those of a full redraw.
//
// A frame of any size shows the 1280 x 720 canvas scaled to fit without
// stretching, centred, with the background colour around it.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "engine/render/damage_tracker.h"
#include "engine/render/frame_space.h"
#include "engine/image/texture.h"
#include "engine/image/color.h"

namespace engine {

class Canvas;

class UIRenderer {
 public:
  UIRenderer();
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  // What shows where nothing is drawn, and around a letterboxed canvas.
  Color background = Color::FromRgba32(0x000000FF);

  // Every active root canvas of the scene, as an RGBA frame.
  Texture RenderScene(int width = 1280, int height = 720);
  // The same into `out`, reusing its memory (for repeated frames).
  void RenderScene(Texture& out, int width, int height);
  // One canvas only.
  Texture RenderCanvas(Canvas* canvas, int width = 1280, int height = 720);
  // Draws into a cairo image surface (the window's frame). The surface keeps
  // what it shows between frames: only the boxes whose pixels changed since
  // the renderer last drew into it are drawn again (all of it the first
  // time, after a resize or a new background). Returns whether any pixel
  // may have changed; LastDamage() then lists the boxes drawn.
  bool DrawScene(cairo_surface_t* surface);
  const std::vector<PixelBox>& LastDamage() const { return lastDamage_; }

  // Where the canvas lands in a frame of this size: scale and offset of the
  // canvas' top-left corner, in pixels.
  using Placement = CanvasPlacement;
  static Placement PlaceCanvas(int width, int height);

 private:
  void BeginFrame(cairo_t* cr, int width, int height);
  void Place(cairo_t* cr, int width, int height);
  std::vector<PixelBox> lastDamage_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// An image surface's pixels as an RGBA texture (straight alpha).
Texture SurfaceToTexture(cairo_surface_t* surface);
void SurfaceToTexture(cairo_surface_t* surface, Texture& out);

}  // namespace engine
