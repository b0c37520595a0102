#include "engine/render/ui_renderer.h"

#include <pango/pangocairo.h>

#include <bit>
#include <cstring>
#include <stdexcept>

#include "engine/render/draw_list.h"
#include "engine/render/focus_ring.h"
#include "engine/render/frame_target.h"
#include "engine/render/item_painter.h"
#include "engine/render/text_layouts.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/scene_walk.h"

namespace engine {

namespace {

// Opaque rows (most of a frame) only swap red and blue: four pixels at a
// time in vector registers, in one pass that also checks the alpha. False
// when the row has a pixel that is not opaque (what was written is then to
// be written again).
bool ConvertOpaqueRow(const uint32_t* row, uint8_t* dst, size_t width) {
  // Words are stored red first, as on the little-endian machines this runs on.
  static_assert(std::endian::native == std::endian::little);
  typedef uint32_t Words __attribute__((vector_size(16)));
  constexpr size_t kLanes = sizeof(Words) / sizeof(uint32_t);
  Words all;
  for (size_t i = 0; i < kLanes; ++i) all[i] = 0xffffffffu;
  size_t x = 0;
  for (; x + kLanes <= width; x += kLanes) {
    Words p;
    std::memcpy(&p, row + x, sizeof p);
    all &= p;
    Words rgba = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
    std::memcpy(dst + x * 4, &rgba, sizeof rgba);
  }
  uint32_t opaque = 0xffffffffu;
  for (; x < width; ++x) {
    uint32_t p = row[x];
    opaque &= p;
    uint32_t rgba = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
    std::memcpy(dst + x * 4, &rgba, 4);
  }
  for (size_t i = 0; i < kLanes; ++i) opaque &= all[i];
  return (opaque >> 24) == 0xff;
}

}  // namespace

// The renderer's parts: the laid-out texts (shared by collecting, which
// measures labels, and drawing), the painter with its sprite surfaces, and
// the frame's draw list.
struct UIRenderer::Impl {
  TextLayouts layouts;
  ItemPainter painter{layouts};
  DrawList list;
  cairo_surface_t* frame = nullptr;  // kept for repeated frames of one size
  FrameSpace space;                  // of the frame being drawn
  bool contextSet = false;           // the text context is set for contextPlacement
  CanvasPlacement contextPlacement;
  int frameCount = 0;

  ~Impl() {
    if (frame) cairo_surface_destroy(frame);
  }

  // Textures and labels that are gone free their surfaces and layouts now
  // and then.
  void EndFrame() {
    const bool prune = ++frameCount % 120 == 0;
    painter.EndFrame(prune);
    if (prune) layouts.Prune();
  }
};

UIRenderer::UIRenderer() : impl_(std::make_unique<Impl>()) {}

UIRenderer::~UIRenderer() = default;

UIRenderer::Placement UIRenderer::PlaceCanvas(int width, int height) { return FrameSpace::Of(width, height).placement; }

// Clears the frame to the background and places the canvas in it.
void UIRenderer::BeginFrame(cairo_t* cr, int width, int height) {
  cairo_set_source_rgba(cr, background.r, background.g, background.b, background.a);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  Place(cr, width, height);
}

// Places the canvas in the frame (and in `cr`, when given).
void UIRenderer::Place(cairo_t* cr, int width, int height) {
  impl_->space = FrameSpace::Of(width, height);
  const Placement& p = impl_->space.placement;
  if (cr) {
    cairo_translate(cr, p.offsetX, p.offsetY);
    cairo_scale(cr, p.scale, p.scale);
  }
}

bool UIRenderer::DrawScene(cairo_surface_t* surface) {
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  Impl& m = *impl_;
  FrameTarget& target = FrameTarget::Of(surface);
  bool full = target.NeedsWhole(width, height, background);
  // The text context follows the frame's placement; set only when that
  // moves (so a frame with nothing to draw makes no drawing context).
  Placement placement = PlaceCanvas(width, height);
  if (!m.contextSet || placement.scale != m.contextPlacement.scale || placement.offsetX != m.contextPlacement.offsetX ||
      placement.offsetY != m.contextPlacement.offsetY) {
    cairo_t* probe = cairo_create(surface);
    Place(probe, width, height);
    pango_cairo_update_context(probe, m.layouts.Context());
    cairo_destroy(probe);
    m.contextSet = true;
    m.contextPlacement = placement;
  }
  Place(nullptr, width, height);

  // A scene that has not changed since the target's last frame (with no
  // redraw requested) is that frame again: nothing is collected, compared
  // or drawn.
  if (!full && target.Unchanged()) {
    lastDamage_.clear();
    m.EndFrame();
    return false;
  }

  // What the frame holds, compared with what the target shows.
  const SceneWalk& walk = SceneWalk::Scene();
  m.list.Clear();
  m.list.Collect(walk, m.space, m.layouts, full ? nullptr : &target.Shown());
  std::vector<DrawnItem>& items = m.list.Items();
  target.Damage(items, walk.Stamp(), m.space, width, height, background, full, lastDamage_);
  if (!full && lastDamage_.empty()) {
    target.Keep(items);
    m.EndFrame();
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  Place(cr, width, height);
  if (full) {
    lastDamage_.push_back({0, 0, width, height});
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, background.r, background.g, background.b, background.a);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, 0, 0, Canvas::kReferenceSize.x, Canvas::kReferenceSize.y);
    cairo_clip(cr);
    m.painter.Draw(cr, items, nullptr, m.space.placement.scale);
    DrawFocusRing(cr);
  } else {
    for (const PixelBox& box : lastDamage_) {
      // The box cleared to the background (unless its first item covers it)
      // and drawn again, clipped to it.
      cairo_save(cr);
      cairo_matrix_t placed;
      cairo_get_matrix(cr, &placed);
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
      cairo_clip(cr);
      if (!CoveredOpaquely(items, m.space, box)) {
        cairo_set_source_rgba(cr, background.r, background.g, background.b, background.a);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      }
      cairo_set_matrix(cr, &placed);
      cairo_rectangle(cr, 0, 0, Canvas::kReferenceSize.x, Canvas::kReferenceSize.y);
      cairo_clip(cr);
      m.painter.Draw(cr, items, &box, m.space.placement.scale);
      // The ring is drawn over everything, so each box gets its part of it.
      DrawFocusRing(cr);
      cairo_restore(cr);
    }
  }
  cairo_destroy(cr);
  target.Keep(items);
  cairo_surface_flush(surface);
  m.EndFrame();
  return !lastDamage_.empty();
}

Texture UIRenderer::RenderScene(int width, int height) {
  Texture t;
  RenderScene(t, width, height);
  return t;
}

void UIRenderer::RenderScene(Texture& out, int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("frame size must be positive");
  cairo_surface_t*& surface = impl_->frame;
  if (!surface || cairo_image_surface_get_width(surface) != width || cairo_image_surface_get_height(surface) != height) {
    if (surface) cairo_surface_destroy(surface);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  DrawScene(surface);
  SurfaceToTexture(surface, out);
}

Texture UIRenderer::RenderCanvas(Canvas* canvas, int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("frame size must be positive");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  BeginFrame(cr, width, height);
  pango_cairo_update_context(cr, impl_->layouts.Context());
  impl_->contextSet = false;  // set for this frame only
  SceneWalk walk;
  walk.WalkCanvas(canvas);
  impl_->list.Clear();
  impl_->list.Collect(walk, impl_->space, impl_->layouts, nullptr);
  impl_->painter.Draw(cr, impl_->list.Items(), nullptr, impl_->space.placement.scale);
  impl_->list.Clear();
  cairo_destroy(cr);
  Texture t = SurfaceToTexture(surface);
  cairo_surface_destroy(surface);
  return t;
}

Texture SurfaceToTexture(cairo_surface_t* surface) {
  Texture t;
  SurfaceToTexture(surface, t);
  return t;
}

void SurfaceToTexture(cairo_surface_t* surface, Texture& t) {
  cairo_surface_flush(surface);
  t.width = cairo_image_surface_get_width(surface);
  t.height = cairo_image_surface_get_height(surface);
  t.pixels.resize(static_cast<size_t>(t.width) * t.height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const size_t width = static_cast<size_t>(t.width);
  for (int y = 0; y < t.height; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    uint8_t* dst = &t.pixels[static_cast<size_t>(y) * width * 4];
    if (ConvertOpaqueRow(row, dst, width)) {
      continue;
    }
    for (size_t x = 0; x < width; ++x) {
      uint32_t p = row[x];
      uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (a != 0 && a != 255) {
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      }
      dst[x * 4] = static_cast<uint8_t>(r);
      dst[x * 4 + 1] = static_cast<uint8_t>(g);
      dst[x * 4 + 2] = static_cast<uint8_t>(b);
      dst[x * 4 + 3] = static_cast<uint8_t>(a);
    }
  }
}

}  // namespace engine
