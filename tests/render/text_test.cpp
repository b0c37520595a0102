#include <gtest/gtest.h>

#include "engine/text/text_markup.h"
#include "engine/render/text_measure.h"
#include "engine/widgets/text.h"

namespace engine {
namespace {

TEST(TextMarkup, RichTextBecomesPangoMarkup) {
  struct Case {
    std::string in, out;
  };
  // A well-formed pair of known tags is translated, and other tags are escaped so that they show
  // as typed. Pango counts size in 1024ths of a point, so 40 gives 40 * 1024 = 40960.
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
  };
  for (const auto& c : cases) EXPECT_EQ(RichTextToPangoMarkup(c.in), c.out) << c.in;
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
  // Exact comparison works because the advances are whole numbers, and a float holds such small
  // sums without rounding.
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
  // A label without a font measures 0, though the same text had a width just before.
  label.font = nullptr;
  EXPECT_EQ(GetTextWidth(label, "aWa"), 0);
}

}  // namespace
}  // namespace engine
