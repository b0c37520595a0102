// The rich-text markup of the labels turned into the text renderer's own
// (Pango) markup: <b>, <i>, <size=N>, <color=#RRGGBB[AA]> or <color=name>,
// each closed by its end tag. Anything else, and tags that do not pair up,
// is shown as written. Plain text is escaped so that it is never read as
// markup. Each run of text comes out in one flat group of tags with the
// style in force there, and the conversion takes time in proportion to the
// text, however its tags nest or fail to pair.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string RichTextToPangoMarkup(const std::string& text);
std::string EscapeForPango(std::string_view text);
// The text without its rich-text tags (what a reader sees).
std::string StripRichText(const std::string& text);

// How a terminal shows colour: not at all, from the 256-colour palette, or in
// 24-bit colour.
enum class TerminalColours { None, Palette256, TrueColour };
// The text for a terminal: the tags removed, and with colours the paired
// <color>, <b> and <i> tags turned into ANSI escape sequences (a <size> has no
// terminal form and is dropped). The style is reset at the end.
std::string RichTextForTerminal(const std::string& text, TerminalColours colours);

}  // namespace engine
