// The rich-text markup of the labels turned into the text renderer's own
// (Pango) markup: <b>, <i>, <size=N>, <color=#RRGGBB[AA]> or <color=name>,
// each closed by its end tag. Anything else, and tags that do not pair up,
// is shown as written. Plain text is escaped so that it is never read as
// markup.
#pragma once

#include <string>

namespace engine {

std::string RichTextToPangoMarkup(const std::string& text);
std::string EscapeForPango(const std::string& text);
// The text without its rich-text tags (what a reader sees).
std::string StripRichText(const std::string& text);

}  // namespace engine
