// Sprites are drawn from kept copies scaled to their size: the copies must
// look like scaling the sprite as it is drawn, and go when their sprites
// do.
#include "engine/render/scaled_sprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace skyloft::testing {
namespace {

using namespace engine;

// A 40 x 40 premultiplied picture with hard and soft edges and every alpha.
cairo_surface_t* Picture() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      int d = (x - 20) * (x - 20) + (y - 20) * (y - 20);
      uint32_t a = d < 17 * 17 && d > 11 * 11 ? 255 : static_cast<uint32_t>((x * 7 + y * 13) % 256);
      uint32_t r = a * 0x3D / 255, g = a * (x * 6) / 255, b = a * 0xFC / 255;
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

cairo_surface_t* Filled(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.1, 0.15, 0.2);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// The largest difference of one channel between two surfaces of one size.
int LargestDifference(cairo_surface_t* a, cairo_surface_t* b) {
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  int h = cairo_image_surface_get_height(a), stride = cairo_image_surface_get_stride(a);
  const unsigned char* pa = cairo_image_surface_get_data(a);
  const unsigned char* pb = cairo_image_surface_get_data(b);
  int largest = 0;
  for (int i = 0; i < h * stride; ++i) largest = std::max(largest, std::abs(pa[i] - pb[i]));
  return largest;
}

TEST(ScaledSpritesTest, KeptCopiesLookLikeScalingTheSpriteWhereItIsDrawn) {
  struct Case {
    const char* name;
    double scale, x, y, w, h;     // frame scale; destination in user space
    double sx, sy, sw, sh;        // area of the picture
    double alpha;
    double clipX = 0, clipY = 0, clipW = 400, clipH = 400;  // device pixels redrawn
  };
  const Case cases[] = {
      {"shrunk on whole pixels", 1, 30, 40, 28, 28, 0, 0, 40, 40, 1},
      {"shrunk half a pixel down", 1, 30, 40.5, 28, 28, 0, 0, 40, 40, 1},
      {"shrunk a quarter pixel across, faded", 1, 30.25, 40, 20, 17, 0, 0, 40, 40, 0.6},
      {"grown in a scaled frame", 1.5, 20, 30, 60, 50, 0, 0, 40, 40, 1},
      {"a slice of the picture, scaled frame", 0.75, 12, 16, 30, 9, 5, 10, 30, 9, 0.8},
      {"its own size off the pixel grid", 1, 10.5, 10.5, 40, 40, 0, 0, 40, 40, 1},
      {"grown over several tiles", 1, 10.5, 20.25, 380, 300, 0, 0, 40, 40, 1},
      {"several tiles, a box inside them redrawn", 1, 10.5, 20.25, 380, 300, 0, 0, 40, 40, 0.9, 250, 240, 30, 41},
  };
  cairo_surface_t* picture = Picture();
  for (const Case& c : cases) {
    cairo_surface_t* kept = Filled(400, 400);
    cairo_surface_t* direct = Filled(400, 400);
    ScaledSprites copies;
    cairo_t* cr = cairo_create(kept);
    cairo_rectangle(cr, c.clipX, c.clipY, c.clipW, c.clipH);
    cairo_clip(cr);
    cairo_scale(cr, c.scale, c.scale);
    ASSERT_TRUE(copies.Draw(cr, picture, c.sx, c.sy, c.sw, c.sh, c.x, c.y, c.w, c.h, c.alpha)) << c.name;
    cairo_destroy(cr);
    // Scaling as it is drawn, clipped to the destination.
    cr = cairo_create(direct);
    cairo_rectangle(cr, c.clipX, c.clipY, c.clipW, c.clipH);
    cairo_clip(cr);
    cairo_scale(cr, c.scale, c.scale);
    cairo_rectangle(cr, c.x, c.y, c.w, c.h);
    cairo_clip(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, c.w / c.sw, c.h / c.sh);
    cairo_surface_t* area = cairo_surface_create_for_rectangle(picture, c.sx, c.sy, c.sw, c.sh);
    cairo_set_source_surface(cr, area, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, c.alpha);
    cairo_destroy(cr);
    cairo_surface_destroy(area);
    // Drawing places its samples from the corner of each region drawn (in
    // fixed point), the copy from each tile's corner: a channel may differ
    // by that rounding (more where a picture grown many times has steep
    // steps between its pixels), a misplaced or misscaled copy by far more.
    EXPECT_LE(LargestDifference(kept, direct), c.w / c.sw > 4 ? 4 : 2) << c.name;
    cairo_surface_destroy(kept);
    cairo_surface_destroy(direct);
  }
  cairo_surface_destroy(picture);
}

TEST(ScaledSpritesTest, PlainCopiesAndTurnedFramesAreLeftToTheCaller) {
  cairo_surface_t* picture = Picture();
  cairo_surface_t* target = Filled(100, 100);
  ScaledSprites copies;
  cairo_t* cr = cairo_create(target);
  EXPECT_FALSE(copies.Draw(cr, picture, 0, 0, 40, 40, 10, 10, 40, 40, 1));  // a copy at its own size
  cairo_rotate(cr, 0.3);
  EXPECT_FALSE(copies.Draw(cr, picture, 0, 0, 40, 40, 10, 10, 20, 20, 1));
  cairo_identity_matrix(cr);
  cairo_scale(cr, -1, 1);
  EXPECT_FALSE(copies.Draw(cr, picture, 0, 0, 40, 40, -60, 10, 20, 20, 1));
  cairo_destroy(cr);
  EXPECT_EQ(copies.Count(), 0u);
  cairo_surface_destroy(target);
  cairo_surface_destroy(picture);
}

TEST(ScaledSpritesTest, CopiesOfGoneOrUnusedSpritesAreLetGo) {
  cairo_surface_t* target = Filled(100, 100);
  ScaledSprites copies;
  cairo_surface_t* gone = Picture();
  cairo_surface_t* unused = Picture();
  cairo_surface_t* used = Picture();
  cairo_t* cr = cairo_create(target);
  for (auto* s : {gone, unused, used}) ASSERT_TRUE(copies.Draw(cr, s, 0, 0, 40, 40, 0, 0, 20, 20, 1));
  // The same area at the same size and phase elsewhere is the same copy.
  ASSERT_TRUE(copies.Draw(cr, used, 0, 0, 40, 40, 50, 30, 20, 20, 1));
  EXPECT_EQ(copies.Count(), 3u);
  cairo_surface_destroy(gone);
  for (int frame = 0; frame < 120; ++frame) copies.EndFrame();
  EXPECT_EQ(copies.Count(), 2u);  // its sprite is gone
  for (int frame = 0; frame < 240; ++frame) {
    ASSERT_TRUE(copies.Draw(cr, used, 0, 0, 40, 40, 0, 0, 20, 20, 1));
    copies.EndFrame();
  }
  EXPECT_EQ(copies.Count(), 1u);  // not drawn for a while
  cairo_destroy(cr);
  cairo_surface_destroy(unused);
  cairo_surface_destroy(used);
  cairo_surface_destroy(target);
}

TEST(ScaledSpritesTest, KeptCopiesStayWithinTheirBudget) {
  cairo_surface_t* picture = Picture();
  cairo_surface_t* target = Filled(400, 400);
  ScaledSprites copies;
  cairo_t* cr = cairo_create(target);
  // Sizes from 100 x 100 up: each a new copy, together far past the budget.
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(copies.Draw(cr, picture, 0, 0, 40, 40, 0, 0, 100 + i, 100, 1));
    ASSERT_LE(copies.Pixels(), ScaledSprites::kBudgetPixels) << i;
  }
  // Full in this frame: a new size is made for its draw only.
  size_t full = copies.Pixels();
  ASSERT_TRUE(copies.Draw(cr, picture, 0, 0, 40, 40, 0, 0, 50, 50, 1));
  EXPECT_EQ(copies.Pixels(), full);
  // In the next frame room is made from tiles the last one drew (each
  // larger than the new one).
  copies.EndFrame();
  ASSERT_TRUE(copies.Draw(cr, picture, 0, 0, 40, 40, 0, 0, 50, 50, 1));
  EXPECT_LT(copies.Pixels(), full);
  size_t pixels = copies.Pixels(), count = copies.Count();
  ASSERT_TRUE(copies.Draw(cr, picture, 0, 0, 40, 40, 0, 0, 50, 50, 1));
  EXPECT_EQ(copies.Pixels(), pixels);  // kept
  EXPECT_EQ(copies.Count(), count);
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  cairo_surface_destroy(picture);
}

}  // namespace
}  // namespace skyloft::testing
