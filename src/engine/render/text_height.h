// The height a label's text takes when it wraps at a given width, laid out
// as the renderer lays it out (font, size, style, markup, line spacing).
#pragma once

#include "engine/widgets/text.h"

namespace engine {

// In canvas units; 0 for an empty text or a label without a font.
float WrappedTextHeight(const TextBase& label, float width);

}  // namespace engine
