// Sprite areas scaled to the pixel size they are drawn at, kept between
// frames. Scaling with a smoothing filter reads many source pixels for each
// pixel drawn; icons redrawn every frame (a list scrolling under them) pay
// it once per size and place in the pixel grid instead, and are then only
// copied.
//
// A scaled copy is made in tiles of a fixed size, each scaled from its own
// corner, so its pixels depend only on the source area, the size and the
// fraction of a pixel the area starts past the pixel grid: never on where
// in the frame it lands or which part of it a frame redraws. (Scaling in
// place places its samples from the corner of each region drawn, so a
// sprite cut by a damaged box would come out a little different from a
// full redraw.)
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

namespace engine {

class ScaledSprites {
 public:
  // How finely the start of an area is placed between pixels.
  static constexpr int kPhases = 64;
  // The side of a tile of a copy, in pixels.
  static constexpr int kTile = 256;
  // Kept tiles together hold at most this many pixels (16 MB, a backdrop
  // the size of a 1920 x 1080 frame and more); room is made from tiles not
  // drawn in the frame, and what does not fit is made for each draw.
  static constexpr size_t kBudgetPixels = 4u << 20;

  ScaledSprites() = default;
  ~ScaledSprites();
  ScaledSprites(const ScaledSprites&) = delete;
  ScaledSprites& operator=(const ScaledSprites&) = delete;

  // Draws the area (sx, sy, sw, sh) of `source` scaled into the user-space
  // rectangle (x, y, w, h) of `cr`, clipped to it, at `alpha`, and returns
  // true; or returns false, drawing nothing, when `cr` maps user space to
  // the device by more than an unflipped scale and translation, when the
  // copy would be larger than an image can be, or when the area lands on
  // whole pixels at its own size (the caller draws it directly then).
  bool Draw(cairo_t* cr, cairo_surface_t* source, double sx, double sy, double sw, double sh, double x, double y,
            double w, double h, double alpha);

  // Called once a frame: tiles not drawn for a while, and those of
  // sources no one else holds, are let go now and then.
  void EndFrame();
  void Clear();
  size_t Count() const { return tiles_.size(); }
  size_t Pixels() const { return pixels_; }

 private:
  struct Key {
    cairo_surface_t* source;
    double sx, sy, sw, sh, w, h;
    int phaseX, phaseY;
    int column, row;  // of the tile
    auto Tie() const { return std::tie(source, sx, sy, sw, sh, w, h, phaseX, phaseY, column, row); }
    bool operator<(const Key& o) const { return Tie() < o.Tie(); }
  };
  struct Tile {
    cairo_surface_t* surface = nullptr;
    size_t pixels = 0;
    uint64_t lastFrame = 0;
  };

  // The tile of `key`, of `width` x `height` pixels; `kept` false when it
  // did not fit and is the caller's to destroy.
  cairo_surface_t* TileFor(const Key& key, int width, int height, bool& kept);
  void Forget(std::map<Key, Tile>::iterator it);

  std::map<Key, Tile> tiles_;
  size_t pixels_ = 0;
  uint64_t frame_ = 0;
};

// Makes the area (sx, sy, sw, sh) of `source`, scaled to w x h with its
// top-left corner at (x, y), the source of `cr`, sampled with the smoothing
// filter and padded with the area's edge; the area stays inside itself, so
// slices do not bleed into each other. Changes `cr`'s matrix. Returns the
// area's surface, for the caller to destroy once `cr` is done with it.
cairo_surface_t* SetScaledAreaSource(cairo_t* cr, cairo_surface_t* source, double sx, double sy, double sw, double sh,
                                     double x, double y, double w, double h);

// Draws the area (sx, sy, sw, sh) of `source` scaled to w x h pixels into
// an image of `width` x `height` pixels, the area's top-left corner at
// (x, y) in it, the rest padded with the area's edge, as a smoothing scale
// from the sprite to the frame draws it.
cairo_surface_t* ScaleSpriteArea(cairo_surface_t* source, double sx, double sy, double sw, double sh, int width,
                                 int height, double x, double y, double w, double h);

}  // namespace engine
