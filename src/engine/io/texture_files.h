// Textures read from and written to PNG files.
#pragma once

#include <string>

#include "engine/image/texture.h"

namespace engine {

// Reads a PNG file. Throws std::runtime_error naming the file when it cannot.
Texture LoadTextureFromFile(const std::string& path);
// Writes the texture as a PNG file (replacing it whole, never half-written).
void SavePng(const Texture& texture, const std::string& path);

}  // namespace engine
