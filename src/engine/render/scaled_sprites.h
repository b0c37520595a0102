// Sprite areas scaled to the pixel size they are drawn at, kept between
// frames. Scaling with a smoothing filter reads many source pixels for each
// pixel drawn; icons redrawn every frame (a list scrolling under them) pay
// it once per size and place in the pixel grid instead, and are then only
// copied.
//
// A scaled copy depends only on the source area, the size and the fraction
// of a pixel the area starts past the pixel grid, never on where in the
// frame it lands or which part of it a frame redraws: a sprite shows the
// same pixels wherever it is drawn and however its frame is cut into
// damaged boxes.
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
  // Larger copies are not made (a backdrop is drawn once and then only
  // where something over it changes).
  static constexpr int kMaxPixels = 512 * 512;
  // Kept copies together hold at most this many pixels (8 MB).
  static constexpr size_t kBudgetPixels = 2u << 20;

  ScaledSprites() = default;
  ~ScaledSprites();
  ScaledSprites(const ScaledSprites&) = delete;
  ScaledSprites& operator=(const ScaledSprites&) = delete;

  // Draws the area (sx, sy, sw, sh) of `source` scaled into the user-space
  // rectangle (x, y, w, h) of `cr`, clipped to it, at `alpha`, and returns
  // true; or returns false, drawing nothing, when `cr` maps user space to
  // the device by more than an unflipped scale and translation, when the
  // copy would be too large, or when the area lands on whole pixels at its
  // own size (the caller draws it directly then).
  bool Draw(cairo_t* cr, cairo_surface_t* source, double sx, double sy, double sw, double sh, double x, double y,
            double w, double h, double alpha);

  // Called once a frame: copies not drawn for a while, and those of
  // sources no one else holds, are let go now and then.
  void EndFrame();
  void Clear();
  size_t Count() const { return copies_.size(); }
  size_t Pixels() const { return pixels_; }

 private:
  struct Key {
    cairo_surface_t* source;
    double sx, sy, sw, sh, w, h;
    int phaseX, phaseY;
    auto Tie() const { return std::tie(source, sx, sy, sw, sh, w, h, phaseX, phaseY); }
    bool operator<(const Key& o) const { return Tie() < o.Tie(); }
  };
  struct Copy {
    cairo_surface_t* surface = nullptr;
    size_t pixels = 0;
    uint64_t lastFrame = 0;
  };

  cairo_surface_t* CopyFor(const Key& key);

  std::map<Key, Copy> copies_;
  size_t pixels_ = 0;
  uint64_t frame_ = 0;
};

// Draws the area (sx, sy, sw, sh) of `source` scaled into an image of
// `width` x `height` pixels whose area starts (fx, fy) pixels past its
// top-left corner and spans w x h pixels, the rest padded with the area's
// edge, as a smoothing scale from the sprite to the frame draws it.
cairo_surface_t* ScaleSpriteArea(cairo_surface_t* source, double sx, double sy, double sw, double sh, int width,
                                 int height, double fx, double fy, double w, double h);

}  // namespace engine
