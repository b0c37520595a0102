// An image in memory as the engine shows it: width by height pixels, four
// bytes each (red, green, blue, alpha), rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

struct Texture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  // The pixel at (x, y) as 0xRRGGBBAA, for tests and diagnostics.
  uint32_t PixelAt(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  }
};

}  // namespace engine
