#include "engine/render/pango_fonts.h"

namespace engine {

PangoFontMap* SharedFontMap() {
  static PangoFontMap* map = pango_cairo_font_map_new();
  return map;
}

PangoFontDescription* MakeFontDescription(const Font& font, int pixelSize, FontStyle style) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.families->c_str());
  pango_font_description_set_absolute_size(desc, static_cast<double>(pixelSize > 0 ? pixelSize : 1) * PANGO_SCALE);
  bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
  bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return desc;
}

void ConfigureContext(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  // The context has taken a copy of the options, so ours can go.
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 72);
}

PangoContext* MeasuringContext() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(SharedFontMap());
    ConfigureContext(c);
    return c;
  }();
  return context;
}

}  // namespace engine
