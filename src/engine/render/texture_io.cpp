/*
 * Converts between PNG data and RGBA textures with libpng's simplified API. Loading from a file or
 * a vector ends in the pointer overload of LoadTextureFromPng, and SavePng goes through EncodePng.
 * Failures are thrown as exceptions, with libpng's own message where it gave one.
 */
#include "engine/render/texture_io.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

#include "engine/io/file_system.h"

namespace engine {

Texture LoadTextureFromPng(const uint8_t* data, size_t size) {
  png_image image;
  // libpng needs the struct zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!data || size == 0) throw std::runtime_error("not a PNG image: no data");
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("not a readable PNG image: " + why);
  }
  // Set after the header is read, since that call fills in the file's own format. Asking for RGBA
  // makes libpng convert grey, palette and other images.
  image.format = PNG_FORMAT_RGBA;
  // Checked before the pixels are allocated. The largest size accepted, 16384 x 16384, takes 1
  // GiB.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    throw std::runtime_error("PNG image of unsupported size");
  }
  Texture t;
  t.width = static_cast<int>(image.width);
  t.height = static_cast<int>(image.height);
  t.pixels.resize(PNG_IMAGE_SIZE(image));
  // A stride of 0 means rows without gaps, as Texture stores them. On success libpng releases its
  // own state, so only the early exits above call png_image_free.
  if (!png_image_finish_read(&image, nullptr, t.pixels.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("damaged PNG image: " + why);
  }
  return t;
}

Texture LoadTextureFromPng(const std::vector<uint8_t>& bytes) { return LoadTextureFromPng(bytes.data(), bytes.size()); }

Texture LoadTextureFromFile(const std::string& path) {
  // Outside the try, so an error from reading the file passes on unchanged; only decoding errors
  // get the path put in front.
  auto bytes = fs::ReadAllBytes(path);
  try {
    return LoadTextureFromPng(bytes);
  } catch (const std::exception& ex) {
    throw std::runtime_error(path + ": " + ex.what());
  }
}

std::vector<uint8_t> EncodePng(const Texture& texture) {
  // libpng reads as many bytes as the size implies, so the buffer must match it: 2 x 2 pixels need
  // exactly 16 bytes.
  if (texture.width <= 0 || texture.height <= 0 ||
      texture.pixels.size() != static_cast<size_t>(texture.width) * texture.height * 4) {
    throw std::invalid_argument("cannot encode a texture without pixels");
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(texture.width);
  image.height = static_cast<png_uint_32>(texture.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first pass only finds the encoded size. This is a macro that takes the addresses itself,
  // so image and size are passed without &.
  if (!png_image_write_get_memory_size(image, size, 0, texture.pixels.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, texture.pixels.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
  }
  // The write stores the number of bytes it produced in size.
  out.resize(size);
  return out;
}

void SavePng(const Texture& texture, const std::string& path) {
  // Encoded in full before the file is touched, so a texture that cannot be encoded leaves an
  // existing file as it was.
  auto bytes = EncodePng(texture);
  fs::WriteAllBytesAtomic(path, bytes.data(), bytes.size());
}

}  // namespace engine
