/*
 * Scans two textures row by row from y = 0 and describes the first mismatch as text, so a test can
 * compare the result with an empty string.
 */
#include "support/texture_difference.h"

#include <cstdio>

namespace skyloft::testing {

std::string FirstDifference(const engine::Texture& a, const engine::Texture& b, const char* aName, const char* bName) {
  // Checked first, so the loops read both textures within the same bounds.
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.PixelAt(x, y) != b.PixelAt(x, y)) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "(%d, %d): %08X %s, %08X %s", x, y, a.PixelAt(x, y), aName, b.PixelAt(x, y),
                      bName);
        return buf;
      }
    }
  }
  return {};
}

}  // namespace skyloft::testing
