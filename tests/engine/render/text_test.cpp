#include <gtest/gtest.h>
#include <pango/pango.h>

#include "engine/text/text_markup.h"
#include "engine/render/text_measure.h"
#include "engine/widgets/text.h"

namespace engine {
namespace {

TEST(TextMarkup, RichTextBecomesPangoMarkup) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a < b & c", "a &lt; b &amp; c"},
      {"<b>bold</b>", "<b>bold</b>"},
      {"<i>x</i> <b>y</b>", "<i>x</i> <b>y</b>"},
      {"<color=#2AFF00>ok</color>", "<span foreground=\"#2AFF00\" fgalpha=\"100%\">ok</span>"},
      {"<color=red>r</color>", "<span foreground=\"#FF0000\" fgalpha=\"100%\">r</span>"},
      {"<size=40>big</size>", "<span size=\"40960\">big</span>"},
      {"<b>unclosed", "&lt;b&gt;unclosed"},
      {"stray</b>", "stray&lt;/b&gt;"},
      {"<u>not ours</u>", "&lt;u&gt;not ours&lt;/u&gt;"},
      {"<color=#nothex>x</color>", "&lt;color=#nothex&gt;x&lt;/color&gt;"},
      {"<b><i>both</i></b>", "<b><i>both</i></b>"},
      // Each run of text in one flat group with the style in force there.
      {"<b>a<i>b</i>c</b>", "<b>a</b><b><i>b</i></b><b>c</b>"},
      {"<size=10>a<size=20>b</size></size>", "<span size=\"10240\">a</span><span size=\"20480\">b</span>"},
      {"<b><color=#00FF00>g</color></b>", "<b><span foreground=\"#00FF00\" fgalpha=\"100%\">g</span></b>"},
      // An outer tag that ends first drops what opened inside it.
      {"<b><i>x</b>y</i>", "<b>&lt;i&gt;x</b>y&lt;/i&gt;"},
      {"<b<i>x</i>", "&lt;b<i>x</i>"},
      // No opacity at all: the least Pango takes, which draws nothing.
      {"<color=#FF000000>gone</color> kept", "<span foreground=\"#FF0000\" fgalpha=\"1\">gone</span> kept"},
      {"<color=#FF000001>x</color>", "<span foreground=\"#FF0000\" fgalpha=\"257\">x</span>"},
      {"<color=#FF000080>x</color>", "<span foreground=\"#FF0000\" fgalpha=\"50%\">x</span>"},
  };
  for (const auto& c : cases) {
    const std::string markup = RichTextToPangoMarkup(c.in);
    EXPECT_EQ(markup, c.out) << c.in;
    // Pango takes every result (a refused one leaves the label blank).
    EXPECT_TRUE(pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr)) << markup;
  }
}

TEST(TextMarkup, HostileNotesComeOutWholeAndFlat) {
  const int n = 20000;
  auto repeat = [](const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
  };
  // Tags that never close and ends that never opened are all text.
  const std::string unpaired = repeat("<b>a <i>", n) + repeat("</size>c </color>", n);
  EXPECT_EQ(RichTextToPangoMarkup(unpaired), EscapeForPango(unpaired));
  EXPECT_EQ(StripRichText(unpaired), unpaired);
  // Brackets that never close.
  const std::string brackets = repeat("a < b ", n);
  EXPECT_EQ(RichTextToPangoMarkup(brackets), EscapeForPango(brackets));
  // Tags nested deep come out as one flat span.
  const std::string nested = repeat("<b>", n) + repeat("<color=red>", n) + "x" + repeat("</color>", n) + repeat("</b>", n);
  EXPECT_EQ(RichTextToPangoMarkup(nested), "<b><span foreground=\"#FF0000\" fgalpha=\"100%\">x</span></b>");
  EXPECT_EQ(StripRichText(nested), "x");
  const std::string bold = "\033[0;1m", boldRed = "\033[0;1;38;2;255;0;0m";
  EXPECT_EQ(RichTextForTerminal(nested, TerminalColours::TrueColour),
            repeat(bold, n) + repeat(boldRed, n) + "x" + repeat(boldRed, n - 1) + repeat(bold, n) + "\033[0m");
}

TEST(TextMarkup, StrippingLeavesWhatTheReaderSees) {
  EXPECT_EQ(StripRichText("<color=#2AFF00>Done</color> <b>now</b>"), "Done now");
  EXPECT_EQ(StripRichText("1 < 2"), "1 < 2");
}

TEST(TextMeasure, WidthIsTheSumOfWholePixelAdvancesPerUnit) {
  Font font = *Font::Default();
  int a = CharacterAdvance(font, 24, U'a'), w = CharacterAdvance(font, 24, U'W');
  EXPECT_GT(a, 0);
  EXPECT_GT(w, a);
  EXPECT_EQ(TextAdvanceWidth(font, 24, "aWa"), static_cast<float>(2 * a + w));
  EXPECT_GT(TextAdvanceWidth(font, 48, "aWa"), TextAdvanceWidth(font, 24, "aWa"));
}

TEST(TextMeasure, EdgeCases) {
  Font font = *Font::Default();
  EXPECT_EQ(TextAdvanceWidth(font, 24, ""), 0);
  // Chinese comes from the fallback font and has an advance.
  EXPECT_GT(TextAdvanceWidth(font, 24, "\xE7\x8E\xAF\xE5\xA2\x83"), 0);  // 环境
  // A character beyond the basic plane is two units without a character.
  EXPECT_EQ(TextAdvanceWidth(font, 24, "\xF0\x9F\x98\x80"), 0);
  Text label;
  label.fontSize = 24;
  EXPECT_EQ(GetTextWidth(label, "aWa"), TextAdvanceWidth(font, 24, "aWa"));
  label.font = nullptr;
  EXPECT_EQ(GetTextWidth(label, "aWa"), 0);
}

}  // namespace
}  // namespace engine
