// Comparing two drawn frames pixel for pixel.
#pragma once

#include <string>

#include "engine/image/texture.h"

namespace skyloft::testing {

// The first pixel in which `a` and `b` differ, as "(x, y): AAAAAAAA a-name,
// BBBBBBBB b-name"; "sizes differ" when they are not the same size, and empty
// when every pixel is the same.
std::string FirstDifference(const engine::Texture& a, const engine::Texture& b, const char* aName = "kept",
                            const char* bName = "full");

}  // namespace skyloft::testing
