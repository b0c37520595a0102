// Reading and writing textures as PNG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

// Decodes PNG bytes. Throws std::runtime_error with the reason when the bytes
// are not a readable PNG image.
Texture LoadTextureFromPng(const uint8_t* data, size_t size);
Texture LoadTextureFromPng(const std::vector<uint8_t>& bytes);
// Reads a PNG file. Throws std::runtime_error naming the file when it cannot.
Texture LoadTextureFromFile(const std::string& path);

std::vector<uint8_t> EncodePng(const Texture& texture);
// Writes the texture as a PNG file (replacing it whole, never half-written).
void SavePng(const Texture& texture, const std::string& path);

}  // namespace engine
