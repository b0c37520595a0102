// Turns PNG and JPEG file contents into a texture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/texture.h"

namespace engine {

// Throws std::runtime_error with a readable reason when the bytes are not a
// PNG or JPEG image or are damaged.
Texture DecodeImage(const uint8_t* data, size_t size);

}  // namespace engine
