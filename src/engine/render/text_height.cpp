#include "engine/render/text_height.h"

#include <pango/pangocairo.h>

#include <string>

#include "engine/render/pango_fonts.h"
#include "engine/text/text_markup.h"

namespace engine {

float WrappedTextHeight(const TextBase& text, float width) {
  if (text.text->empty() || !text.font || width <= 0) return 0;
  PangoLayout* layout = pango_layout_new(MeasuringContext());
  PangoFontDescription* desc = MakeFontDescription(*text.font, text.fontSize, text.fontStyle);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  if (text.ParsesMarkup()) {
    const std::string markup = RichTextToPangoMarkup(text.text);
    pango_layout_set_markup(layout, markup.c_str(), static_cast<int>(markup.size()));
  } else {
    pango_layout_set_text(layout, text.text->c_str(), static_cast<int>(text.text->size()));
  }
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  if (text.lineSpacing != 1 && text.lineSpacing > 0) pango_layout_set_line_spacing(layout, text.lineSpacing);
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return static_cast<float>(logical.height) / PANGO_SCALE;
}

}  // namespace engine
