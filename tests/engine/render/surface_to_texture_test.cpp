// A drawn frame (premultiplied words) becomes straight-alpha RGBA: opaque
// rows take a fast path, any other pixel in a row sends the whole row the
// careful way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/render/ui_renderer.h"

namespace engine {
namespace {

// The straight-alpha RGBA of one premultiplied word, worked out by hand.
uint32_t Straight(uint32_t p) {
  uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
  if (a != 0 && a != 255) {
    r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
    g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
    b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
  }
  return (r << 24) | (g << 16) | (b << 8) | a;
}

TEST(SurfaceToTextureTest, EveryRowConvertsWhereverItsTranslucentPixelsAre) {
  constexpr int kWidth = 11;  // not a whole number of vector lanes
  const uint32_t opaque = 0xFF3DA9FCu, half = 0x801E5480u, clear = 0x00000000u;
  struct Row {
    const char* name;
    std::vector<int> translucent;  // columns holding `half`
    bool transparentRow;
  };
  const Row rows[] = {
      {"opaque", {}, false},
      {"translucent first pixel", {0}, false},
      {"translucent pixel in the vector part", {5}, false},
      {"translucent last pixel (past the vector part)", {kWidth - 1}, false},
      {"transparent", {}, true},
      {"opaque again after them", {}, false},
  };
  const int height = static_cast<int>(std::size(rows));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* words = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < kWidth; ++x) words[x] = rows[y].transparentRow ? clear : opaque + static_cast<uint32_t>(x);
    for (int x : rows[y].translucent) words[x] = half;
  }
  cairo_surface_mark_dirty(surface);
  Texture t;
  t.pixels.assign(7, 0xAB);  // memory of an earlier frame, of another size
  SurfaceToTexture(surface, t);
  ASSERT_EQ(t.width, kWidth);
  ASSERT_EQ(t.height, height);
  for (int y = 0; y < height; ++y) {
    const auto* words = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(t.PixelAt(x, y), Straight(words[x])) << rows[y].name << ", column " << x;
    }
  }
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace engine
