// Textures to and from the bytes of PNG and JPEG images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/image/texture.h"

namespace engine {

// Decodes PNG bytes. Throws std::runtime_error with the reason when the bytes
// are not a readable PNG image.
Texture LoadTextureFromPng(const uint8_t* data, size_t size);
Texture LoadTextureFromPng(const std::vector<uint8_t>& bytes);
// Decodes PNG or JPEG bytes, told apart by their signature. Throws
// std::runtime_error with a readable reason when the bytes are neither or are
// damaged.
Texture DecodeImage(const uint8_t* data, size_t size);

std::vector<uint8_t> EncodePng(const Texture& texture);

}  // namespace engine
