#include "engine/image/texture_io.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace engine {

namespace {

// The largest side accepted from either format: a bigger image is taken for
// damaged data rather than allocated.
constexpr int kMaxSide = 16384;

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

// Kept free of C++ objects with destructors between setjmp and longjmp.
bool DecodeJpegInto(const uint8_t* data, size_t size, Texture& tex, char* why) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  if (setjmp(err.jump)) {
    std::snprintf(why, JMSG_LENGTH_MAX, "%s", err.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > kMaxSide ||
      info.output_height > kMaxSide || info.output_components != 3) {
    std::snprintf(why, JMSG_LENGTH_MAX, "%s", "unsupported size or colour layout");
    jpeg_destroy_decompress(&info);
    return false;
  }
  tex.width = static_cast<int>(info.output_width);
  tex.height = static_cast<int>(info.output_height);
  tex.pixels.resize(static_cast<size_t>(tex.width) * tex.height * 4);
  const size_t rowBytes = static_cast<size_t>(tex.width) * 3;
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             static_cast<JDIMENSION>(rowBytes), 1);
  while (info.output_scanline < info.output_height) {
    const size_t y = info.output_scanline;
    jpeg_read_scanlines(&info, row, 1);
    uint8_t* out = &tex.pixels[y * tex.width * 4];
    for (int x = 0; x < tex.width; ++x) {
      out[x * 4 + 0] = row[0][x * 3 + 0];
      out[x * 4 + 1] = row[0][x * 3 + 1];
      out[x * 4 + 2] = row[0][x * 3 + 2];
      out[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

Texture LoadTextureFromPng(const uint8_t* data, size_t size) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!data || size == 0) throw std::runtime_error("not a PNG image: no data");
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("not a readable PNG image: " + why);
  }
  image.format = PNG_FORMAT_RGBA;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    throw std::runtime_error("PNG image of unsupported size");
  }
  Texture t;
  t.width = static_cast<int>(image.width);
  t.height = static_cast<int>(image.height);
  t.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, t.pixels.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("damaged PNG image: " + why);
  }
  return t;
}

Texture LoadTextureFromPng(const std::vector<uint8_t>& bytes) { return LoadTextureFromPng(bytes.data(), bytes.size()); }

Texture DecodeImage(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return LoadTextureFromPng(data, size);
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    Texture tex;
    char why[JMSG_LENGTH_MAX] = {};
    if (!DecodeJpegInto(data, size, tex, why)) {
      throw std::runtime_error(std::string("cannot decode the JPEG image: ") + why);
    }
    return tex;
  }
  throw std::runtime_error("cannot decode the image: neither PNG nor JPEG");
}

namespace {

struct PngWriteState {
  std::vector<uint8_t>* out;
  std::jmp_buf jump;
  char message[200];
};

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
  state->out->insert(state->out->end(), data, data + length);
}

void OnPngFlush(png_structp) {}

[[noreturn]] void OnPngWriteError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  std::longjmp(state->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// One pass of libpng over the rows. Nothing here has a destructor, as a
// libpng error leaves through longjmp; false with the reason in `message`.
bool WritePngRows(const Texture& texture, PngWriteState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngWriteError, OnPngWarning);
  if (!png) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(state.jump)) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &state, OnPngWrite, OnPngFlush);
  // Screens are wide areas of one colour, which deflate's fastest level
  // finds without row filters; trying every filter on every row and the
  // default level cost six times as much for a file a little smaller.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);  // deflate's fastest level
  png_set_IHDR(png, info, static_cast<png_uint_32>(texture.width), static_cast<png_uint_32>(texture.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(texture.width) * 4;
  for (int y = 0; y < texture.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(texture.pixels.data() + stride * static_cast<size_t>(y)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Texture& texture) {
  if (texture.width <= 0 || texture.height <= 0 ||
      texture.pixels.size() != static_cast<size_t>(texture.width) * texture.height * 4) {
    throw std::invalid_argument("cannot encode a texture without pixels");
  }
  std::vector<uint8_t> out;
  // Room enough for most screens without copying the bytes as it grows.
  out.reserve(texture.pixels.size() / 4 + 1024);
  PngWriteState state{};
  state.out = &out;
  if (!WritePngRows(texture, state)) throw std::runtime_error(std::string("PNG encoding failed: ") + state.message);
  return out;
}

}  // namespace engine
