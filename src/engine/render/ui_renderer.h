// Draws canvases into frames with cairo and pango: every active root canvas
// in sorting order, each object after its parent and before its later
// siblings (so later siblings are drawn over earlier ones: the layers of a
// canvas in their sibling order). Images draw their sprite (or a plain
// colour) scaled into their rectangle, sliced or filled; text labels draw in
// their font; canvas groups multiply their alpha into everything under
// them; scroll viewports and RectMask2D clip what lies under them.
//
// A frame of any size shows the 1280 x 720 canvas scaled to fit without
// stretching, centred, with the background colour around it.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/render/texture.h"
#include "engine/widgets/color.h"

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
  // Draws into a cairo image surface (the window's frame), clearing it first.
  void DrawScene(cairo_surface_t* surface);

  // Where the canvas lands in a frame of this size: scale and offset of the
  // canvas' top-left corner, in pixels.
  struct Placement {
    double scale = 1;
    double offsetX = 0;
    double offsetY = 0;
  };
  static Placement PlaceCanvas(int width, int height);

 private:
  void BeginFrame(cairo_t* cr, int width, int height);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// An image surface's pixels as an RGBA texture (straight alpha).
Texture SurfaceToTexture(cairo_surface_t* surface);
void SurfaceToTexture(cairo_surface_t* surface, Texture& out);

}  // namespace engine
