// The text renderer's fonts: one Pango font map for the process, font
// descriptions for a label's font, size and style, and a context for
// measuring without drawing. Sizes are pixels (the context works at 72 dpi,
// where a point is a pixel); glyph metrics are hinted to whole pixels.
#pragma once

#include <pango/pangocairo.h>

#include "engine/widgets/font.h"
#include "engine/widgets/text.h"

namespace engine {

PangoFontMap* SharedFontMap();
// A new description; the caller frees it with pango_font_description_free.
PangoFontDescription* MakeFontDescription(const Font& font, int pixelSize, FontStyle style);
// Sets the options every drawing and measuring context uses.
void ConfigureContext(PangoContext* context);
// The context used for measuring (owned here).
PangoContext* MeasuringContext();

}  // namespace engine
