// Small PNG and JPEG files made in memory for the image tests.
#pragma once

#include <cstdint>
#include <string>

namespace skyloft::testing {

// A width x height PNG whose pixel (x, y) is 0xRRGGBBAA = (x*16, y*16, 128, 255).
std::string MakePng(int width, int height);
// A width x height JPEG of one flat colour.
std::string MakeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);

}  // namespace skyloft::testing
