#include "engine/render/scaled_sprites.h"

#include <cmath>

namespace engine {

namespace {

// Copies not drawn for this many frames are let go.
constexpr uint64_t kKeepFrames = 120;

}  // namespace

cairo_surface_t* ScaleSpriteArea(cairo_surface_t* source, double sx, double sy, double sw, double sh, int width,
                                 int height, double fx, double fy, double w, double h) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(out);
  cairo_translate(cr, fx, fy);
  cairo_scale(cr, w / sw, h / sh);
  // Sampling stays inside the area, so slices do not bleed into each other.
  cairo_surface_t* area = cairo_surface_create_for_rectangle(source, sx, sy, sw, sh);
  cairo_set_source_surface(cr, area, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(area);
  cairo_surface_flush(out);
  return out;
}

ScaledSprites::~ScaledSprites() { Clear(); }

void ScaledSprites::Clear() {
  for (auto& [key, copy] : copies_) {
    cairo_surface_destroy(copy.surface);
    cairo_surface_destroy(key.source);
  }
  copies_.clear();
  pixels_ = 0;
}

void ScaledSprites::EndFrame() {
  if (++frame_ % kKeepFrames != 0) return;
  for (auto it = copies_.begin(); it != copies_.end();) {
    bool stale = frame_ - it->second.lastFrame > kKeepFrames;
    bool orphaned = cairo_surface_get_reference_count(it->first.source) <= 1;
    if (stale || orphaned) {
      pixels_ -= it->second.pixels;
      cairo_surface_destroy(it->second.surface);
      cairo_surface_destroy(it->first.source);
      it = copies_.erase(it);
    } else {
      ++it;
    }
  }
}

cairo_surface_t* ScaledSprites::CopyFor(const Key& key) {
  auto it = copies_.find(key);
  if (it != copies_.end()) {
    it->second.lastFrame = frame_;
    return it->second.surface;
  }
  double fx = static_cast<double>(key.phaseX) / kPhases, fy = static_cast<double>(key.phaseY) / kPhases;
  int width = static_cast<int>(std::ceil(fx + key.w)), height = static_cast<int>(std::ceil(fy + key.h));
  size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (pixels_ + pixels > kBudgetPixels) Clear();
  Copy copy;
  copy.surface = ScaleSpriteArea(key.source, key.sx, key.sy, key.sw, key.sh, width, height, fx, fy, key.w, key.h);
  copy.pixels = pixels;
  copy.lastFrame = frame_;
  // The source is held while its copies are kept, so its address names it.
  cairo_surface_reference(key.source);
  pixels_ += pixels;
  return copies_.emplace(key, copy).first->second.surface;
}

bool ScaledSprites::Draw(cairo_t* cr, cairo_surface_t* source, double sx, double sy, double sw, double sh, double x,
                         double y, double w, double h, double alpha) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
  // The area's corner in device pixels, placed to a phase between pixels.
  double left = std::round((m.x0 + x * m.xx) * kPhases), top = std::round((m.y0 + y * m.yy) * kPhases);
  double pixelX = std::floor(left / kPhases), pixelY = std::floor(top / kPhases);
  Key key{source, sx, sy, sw, sh, w * m.xx, h * m.yy, static_cast<int>(left - pixelX * kPhases),
          static_cast<int>(top - pixelY * kPhases)};
  if (!(key.w > 0 && key.h > 0) || (key.w + 1) * (key.h + 1) > kMaxPixels) return false;
  // An area drawn at its own size on whole pixels is a plain copy already.
  if (key.w == sw && key.h == sh && key.phaseX == 0 && key.phaseY == 0) return false;
  cairo_surface_t* copy = CopyFor(key);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, copy, pixelX, pixelY);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  return true;
}

}  // namespace engine
