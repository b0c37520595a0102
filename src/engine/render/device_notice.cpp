#include "engine/render/device_notice.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "engine/render/pango_fonts.h"

namespace engine {

cairo_surface_t* PaintDeviceNotice(const std::string& text, double scale) {
  scale = std::max(scale, 0.25);
  const double fontPixels = 22 * scale;
  const double padX = 24 * scale, padY = 14 * scale, radius = 12 * scale;

  PangoLayout* layout = pango_layout_new(MeasuringContext());
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "Sans");
  pango_font_description_set_absolute_size(font, fontPixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  int textWidth = 0, textHeight = 0;
  pango_layout_get_pixel_size(layout, &textWidth, &textHeight);

  const int width = static_cast<int>(std::ceil(textWidth + 2 * padX));
  const int height = static_cast<int>(std::ceil(textHeight + 2 * padY));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // The box: a rounded rectangle, dark and mostly opaque.
  cairo_new_sub_path(cr);
  cairo_arc(cr, width - radius, radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, width - radius, height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, radius, height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, radius, radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0.04, 0.05, 0.07, 0.88);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_move_to(cr, padX, padY);
  pango_cairo_update_layout(cr, layout);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  g_object_unref(layout);
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace engine
