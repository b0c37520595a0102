/*
 * Encodes generated pixels into complete image files held in strings, through libpng's simplified
 * API and libjpeg's memory destination. Neither function touches the disk or keeps state between
 * calls.
 */
#include "support/test_images.h"

#include <png.h>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include <stdexcept>
#include <vector>

namespace skyloft::testing {

std::string MakePng(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      // The cast keeps the low 8 bits, so the ramp repeats after 16 pixels: x = 17 gives 272,
      // stored as 16.
      p[0] = static_cast<uint8_t>(x * 16);
      p[1] = static_cast<uint8_t>(y * 16);
      p[2] = 128;
      p[3] = 255;
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng just reports the size needed, which the second call then fills.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error("cannot make a PNG");
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error("cannot make a PNG");
  }
  out.resize(size);
  return out;
}

std::string MakeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  // The standard error manager ends the process on a fatal libjpeg error, so no failure is
  // returned to the caller.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  // Starting from a null pointer, libjpeg allocates and grows the buffer itself; the caller must
  // free it.
  jpeg_mem_dest(&info, &mem, &memSize);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // The colour is flat, so one row serves for each scanline.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[x * 3] = r;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = b;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // mem and memSize are final only after jpeg_finish_compress.
  std::string out(reinterpret_cast<char*>(mem), memSize);
  jpeg_destroy_compress(&info);
  std::free(mem);
  return out;
}

}  // namespace skyloft::testing
