#include "engine/render/item_painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "engine/widgets/canvas.h"
#include "engine/widgets/image.h"
#include "engine/widgets/text.h"

namespace engine {

namespace {
constexpr double kPi = 3.14159265358979323846;

bool IsWhite(const Color& c) { return c.r >= 0.999f && c.g >= 0.999f && c.b >= 0.999f; }
}  // namespace

// Whether the first item that touches `box` is a plain opaque colour that
// covers every pixel of it whole (so what lay under it does not show and
// the box need not be cleared first).
bool CoveredOpaquely(const std::vector<DrawnItem>& items, const FrameSpace& space, const PixelBox& box) {
  auto covers = [&](const DestRect& d) { return space.Covers(d, box); };
  if (!covers({0, 0, Canvas::kReferenceSize.x, Canvas::kReferenceSize.y})) return false;
  for (const DrawnItem& item : items) {
    if (item.bounds.Empty() || !item.bounds.Overlaps(box)) continue;
    const DrawState& s = item.state;
    if (s.kind != DrawState::Kind::Image) return false;
    const auto& img = static_cast<const Image&>(*item.graphic);
    const Sprite* sprite = img.ActiveSprite().get();
    return !(sprite && sprite->texture) && img.type == Image::Type::Simple && s.alpha >= 1 &&
           img.DisplayColor().a >= 1 && covers(s.dest) && (!s.clipped || covers(s.clip));
  }
  return false;
}

// Draws the items that touch `box` (all of them without one).
void ItemPainter::Draw(cairo_t* cr, const std::vector<DrawnItem>& items, const PixelBox* box, double frameScale) {
  frameScale_ = frameScale;
  for (const DrawnItem& item : items) {
    if (item.bounds.Empty() || (box && !item.bounds.Overlaps(*box))) continue;
    const DrawState& s = item.state;
    bool clipped = s.clipped;
    if (clipped) {
      cairo_save(cr);
      cairo_rectangle(cr, s.clip.x, s.clip.y, s.clip.w, s.clip.h);
      cairo_clip(cr);
    }
    if (s.kind == DrawState::Kind::Image) {
      DrawImage(cr, static_cast<const Image&>(*item.graphic), s.dest, s.alpha);
    } else {
      DrawText(cr, static_cast<const TextBase&>(*item.graphic), s.dest, s.alpha);
    }
    if (clipped) cairo_restore(cr);
  }
}

// The fill clip of a filled image.
void ItemPainter::ClipFill(cairo_t* cr, const Image& img, const DestRect& d) {
  float f = img.FillAmount();
  switch (img.fillMethod) {
    case Image::FillMethod::Horizontal:
      if (img.fillOrigin == 1) {
        cairo_rectangle(cr, d.x + d.w * (1 - f), d.y, d.w * f, d.h);
      } else {
        cairo_rectangle(cr, d.x, d.y, d.w * f, d.h);
      }
      break;
    case Image::FillMethod::Vertical:
      if (img.fillOrigin == 1) {
        cairo_rectangle(cr, d.x, d.y, d.w, d.h * f);
      } else {
        cairo_rectangle(cr, d.x, d.y + d.h * (1 - f), d.w, d.h * f);
      }
      break;
    default: {
      // Radial fills: a pie from the origin's direction.
      double cx = d.x + d.w / 2, cy = d.y + d.h / 2, sweep = 2 * kPi, start = 0;
      int o = img.fillOrigin;
      if (img.fillMethod == Image::FillMethod::Radial360) {
        const double starts[] = {kPi / 2, 0, -kPi / 2, kPi};  // bottom, right, top, left
        start = starts[std::clamp(o, 0, 3)];
      } else if (img.fillMethod == Image::FillMethod::Radial180) {
        sweep = kPi;
        const double px[] = {0.5, 0, 0.5, 1}, py[] = {1, 0.5, 0, 0.5};  // bottom, left, top, right edges
        const double starts[] = {kPi, -kPi / 2, 0, kPi / 2};
        int k = std::clamp(o, 0, 3);
        cx = d.x + d.w * px[k];
        cy = d.y + d.h * py[k];
        start = starts[k];
      } else {
        sweep = kPi / 2;
        const double px[] = {0, 0, 1, 1}, py[] = {1, 0, 0, 1};  // corners: bottom-left, top-left, top-right, bottom-right
        const double starts[] = {-kPi / 2, 0, kPi / 2, kPi};
        int k = std::clamp(o, 0, 3);
        cx = d.x + d.w * px[k];
        cy = d.y + d.h * py[k];
        start = starts[k];
      }
      double radius = std::hypot(d.w, d.h) * 2;
      cairo_move_to(cr, cx, cy);
      if (img.fillClockwise) {
        cairo_arc(cr, cx, cy, radius, start, start + sweep * f);
      } else {
        cairo_arc_negative(cr, cx, cy, radius, start, start - sweep * f);
      }
      cairo_close_path(cr);
      break;
    }
  }
  cairo_clip(cr);
}

// Draws the sprite area (sx, sy, sw, sh) of `surface` into `d`: from its
// kept scaled copy where there can be one, else scaled as it is drawn.
void ItemPainter::Blit(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, const DestRect& d,
                       double alpha) {
  if (sw <= 0 || sh <= 0 || d.w <= 0 || d.h <= 0) return;
  if (scaled_.Draw(cr, surface, sx, sy, sw, sh, d.x, d.y, d.w, d.h, alpha)) return;
  cairo_save(cr);
  cairo_rectangle(cr, d.x, d.y, d.w, d.h);
  cairo_clip(cr);
  cairo_surface_t* area = SetScaledAreaSource(cr, surface, sx, sy, sw, sh, d.x, d.y, d.w, d.h);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_surface_destroy(area);
}

void ItemPainter::DrawImage(cairo_t* cr, const Image& img, DestRect d, float groupAlpha) {
  Color c = img.DisplayColor();
  double alpha = c.a * groupAlpha;
  if (alpha <= 0 || d.w <= 0 || d.h <= 0) return;
  if (img.type == Image::Type::Filled && img.FillAmount() <= 0) return;
  const auto& sprite = img.ActiveSprite();
  cairo_save(cr);
  if (img.type == Image::Type::Filled) ClipFill(cr, img, d);
  if (!sprite || !sprite->texture || sprite->texture->width <= 0) {
    cairo_rectangle(cr, d.x, d.y, d.w, d.h);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  cairo_surface_t* surface = IsWhite(c) ? surfaces_.Plain(sprite->texture) : surfaces_.Tinted(sprite->texture, c);
  double sx = sprite->x, sy = sprite->y, sw = sprite->width, sh = sprite->height;
  if (img.preserveAspect && img.type != Image::Type::Sliced && sw > 0 && sh > 0) {
    double s = std::min(d.w / sw, d.h / sh);
    double w = sw * s, h = sh * s;
    d = {d.x + (d.w - w) / 2, d.y + (d.h - h) / 2, w, h};
  }
  if (img.type == Image::Type::Sliced && sprite->HasBorder()) {
    double l = sprite->borderLeft, r = sprite->borderRight, t = sprite->borderTop, b = sprite->borderBottom;
    // Borders shrink together when the rectangle is smaller than they are.
    double kx = l + r > d.w ? d.w / (l + r) : 1, ky = t + b > d.h ? d.h / (t + b) : 1;
    double L = l * kx, R = r * kx, T = t * ky, B = b * ky;
    const double srcX[] = {sx, sx + l, sx + sw - r, sx + sw};
    const double srcY[] = {sy, sy + t, sy + sh - b, sy + sh};
    const double dstX[] = {d.x, d.x + L, d.x + d.w - R, d.x + d.w};
    const double dstY[] = {d.y, d.y + T, d.y + d.h - B, d.y + d.h};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        Blit(cr, surface, srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row],
             {dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]}, alpha);
      }
    }
  } else if (img.type == Image::Type::Tiled && sw > 0 && sh > 0) {
    // The sprite repeats at its own size (a pixel per unit) from the
    // rectangle's top-left corner.
    cairo_surface_t* area = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
    cairo_save(cr);
    cairo_rectangle(cr, d.x, d.y, d.w, d.h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, area, d.x, d.y);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(area);
  } else {
    Blit(cr, surface, sx, sy, sw, sh, d, alpha);
  }
  cairo_restore(cr);
}

void ItemPainter::DrawText(cairo_t* cr, const TextBase& text, const DestRect& d, float groupAlpha) {
  if (text.text->empty() || !text.font) return;
  Color c = text.DisplayColor();
  double alpha = groupAlpha;
  if (c.a * alpha <= 0) return;
  TextLayouts::Placement t = layouts_.Place(text, d, frameScale_);
  cairo_save(cr);
  if (t.truncated) {
    cairo_rectangle(cr, t.truncation.x, t.truncation.y, t.truncation.w, t.truncation.h);
    cairo_clip(cr);
  }
  bool group = alpha < 0.999 && text.ParsesMarkup();
  if (group) cairo_push_group(cr);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, group ? c.a : c.a * alpha);
  cairo_move_to(cr, t.x, t.y);
  // Updating a layout from the drawing context marks the shared text
  // context changed, each time, and every layout then shapes its text
  // again. The layouts were laid out in that context as set for this
  // frame's placement, so this is needed only where the drawing context
  // transforms differently.
  if (!TextContextMatches(cr)) pango_cairo_update_layout(cr, t.layout->layout);
  pango_cairo_show_layout(cr, t.layout->layout);
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

// Whether the text context was set for the transformation `cr` draws
// with (its translation aside, which does not move the layout).
bool ItemPainter::TextContextMatches(cairo_t* cr) const {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const PangoMatrix* p = pango_context_get_matrix(layouts_.Context());
  if (!p) return m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1;
  return p->xx == m.xx && p->yx == m.yx && p->xy == m.xy && p->yy == m.yy;
}

void ItemPainter::EndFrame(bool prune) {
  scaled_.EndFrame();
  if (prune) surfaces_.Prune();
}

}  // namespace engine
