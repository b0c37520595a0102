// Text widths from the font's own advances: every UTF-16 unit of a text
// adds the horizontal advance of its character at the given size, a whole
// number of pixels each. Characters beyond the basic plane take two units,
// neither of which is a character of its own, so they add nothing; no
// kerning or shaping is applied between characters.
#pragma once

#include <string>

#include "engine/widgets/font.h"
#include "engine/widgets/text.h"

namespace engine {

// The advance of one code point in whole pixels (0 for surrogate units and
// code points outside the basic plane).
int CharacterAdvance(const Font& font, int pixelSize, char32_t codeUnit);
// The sum over the UTF-16 units of `utf8` (bytes that are not valid UTF-8
// count as U+FFFD each).
float TextAdvanceWidth(const Font& font, int pixelSize, const std::string& utf8);

// The width of a label's text in its font and size, normal style: 0 when the
// label has no font.
float GetTextWidth(const TextBase& label, const std::string& content);

}  // namespace engine
