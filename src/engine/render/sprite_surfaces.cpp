#include "engine/render/sprite_surfaces.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A texture's pixels as a premultiplied cairo surface.
cairo_surface_t* MakeSurface(const Texture& t, const Color* tint) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.width, t.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  float tr = tint ? tint->r : 1, tg = tint ? tint->g : 1, tb = tint ? tint->b : 1;
  for (int y = 0; y < t.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const uint8_t* src = &t.pixels[static_cast<size_t>(y) * t.width * 4];
    for (int x = 0; x < t.width; ++x) {
      uint32_t a = src[x * 4 + 3];
      uint32_t r = static_cast<uint32_t>(src[x * 4] * tr * a / 255 + 0.5f);
      uint32_t g = static_cast<uint32_t>(src[x * 4 + 1] * tg * a / 255 + 0.5f);
      uint32_t b = static_cast<uint32_t>(src[x * 4 + 2] * tb * a / 255 + 0.5f);
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

SpriteSurfaces::~SpriteSurfaces() {
  for (auto& [k, v] : plain_) cairo_surface_destroy(v.surface);
  ClearTinted();
}

cairo_surface_t* SpriteSurfaces::Plain(const std::shared_ptr<const Texture>& t) {
  auto it = plain_.find(t.get());
  if (it != plain_.end()) {
    if (it->second.texture.lock() == t) return it->second.surface;
    cairo_surface_destroy(it->second.surface);
    plain_.erase(it);
  }
  cairo_surface_t* s = MakeSurface(*t, nullptr);
  plain_[t.get()] = {t, s};
  return s;
}

void SpriteSurfaces::ClearTinted() {
  for (auto& [k, v] : tinted_) cairo_surface_destroy(v.surface);
  tinted_.clear();
}

cairo_surface_t* SpriteSurfaces::Tinted(const std::shared_ptr<const Texture>& t, const Color& c) {
  auto channel = [](float f) { return static_cast<uint32_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
  uint32_t key = (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
  auto it = tinted_.find({t.get(), key});
  if (it != tinted_.end()) {
    if (it->second.texture.lock() == t) return it->second.surface;
    cairo_surface_destroy(it->second.surface);
    tinted_.erase(it);
  }
  if (tinted_.size() >= 64) ClearTinted();
  Color rounded(channel(c.r) / 255.0f, channel(c.g) / 255.0f, channel(c.b) / 255.0f);
  cairo_surface_t* s = MakeSurface(*t, &rounded);
  tinted_[{t.get(), key}] = {t, s};
  return s;
}

void SpriteSurfaces::Prune() {
  for (auto it = plain_.begin(); it != plain_.end();) {
    if (it->second.texture.expired()) {
      cairo_surface_destroy(it->second.surface);
      it = plain_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
