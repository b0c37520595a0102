#include "engine/render/focus_ring.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas.h"
#include "engine/image/color.h"
#include "engine/widgets/event_system.h"

namespace engine {

void DrawFocusRingAround(cairo_t* cr, const Rect& r) {
  // Cairo centres a stroke on its path, so half the width is added to keep the whole gap clear: 3
  // + 1 = 4. A 100 by 40 control gets a 108 by 48 path.
  const double inset = FocusRingStyle::kGap + FocusRingStyle::kWidth / 2;
  const double x = r.XMin() + Canvas::kReferenceSize.x / 2 - inset;
  const double y = Canvas::kReferenceSize.y / 2 - r.YMax() - inset;
  const double w = r.width + 2 * inset, h = r.height + 2 * inset;
  // Capped at half of each side so the corner arcs never cross: a control 10 high gives h = 18 and
  // a radius of at most 9, not 12.
  const double radius = std::min({FocusRingStyle::kCornerRadius + inset, w / 2, h / 2});
  const Color c = Color::FromRgba32(FocusRingStyle::kColor);
  cairo_save(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  cairo_set_line_width(cr, FocusRingStyle::kWidth);
  cairo_stroke(cr);
  cairo_restore(cr);
}

namespace {
// The rectangle of the control the ring goes round, when one shows.
std::optional<Rect> SelectedRect() {
  SceneObject* selected = EventSystem::Current().CurrentSelected();
  if (!selected || !selected->ActiveInHierarchy()) return std::nullopt;
  auto* rt = selected->GetComponent<RectTransform>();
  if (!rt) return std::nullopt;
  return rt->CanvasRect();
}
}  // namespace

void DrawFocusRing(cairo_t* cr) {
  if (auto r = SelectedRect()) DrawFocusRingAround(cr, *r);
}

std::optional<Rect> FocusRingBounds() {
  auto r = SelectedRect();
  if (!r) return std::nullopt;
  // The stroke's outer edge, and a unit for antialiasing.
  const float out = static_cast<float>(FocusRingStyle::kGap + FocusRingStyle::kWidth + 1);
  // With out = 3 + 2 + 1 = 6, a 100 by 40 control gives 112 by 52.
  return Rect{r->x - out, r->y - out, r->width + 2 * out, r->height + 2 * out};
}

bool SameRect(const std::optional<Rect>& a, const std::optional<Rect>& b) {
  // Two missing rectangles count as the same; one missing does not.
  if (!a || !b) return !a && !b;
  return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

}  // namespace engine
