// Rich text as the console echo shows it on a terminal.
#include <gtest/gtest.h>

#include "engine/io/console.h"
#include "engine/text/text_markup.h"

namespace engine {
namespace {

TEST(TerminalText, TagsBecomeAnsiStylesOrGo) {
  struct Case {
    std::string in;
    TerminalColours colours;
    std::string out;
  };
  const Case cases[] = {
      // The log's green milestones, in each kind of terminal.
      {"<color=#2AFF00>checking update...</color>", TerminalColours::TrueColour,
       "\033[0;38;2;42;255;0mchecking update...\033[0m"},
      {"<color=#2AFF00>checking update...</color>", TerminalColours::Palette256,
       "\033[0;38;5;46mchecking update...\033[0m"},
      {"<color=#2AFF00>checking update...</color>", TerminalColours::None, "checking update..."},
      // Grey comes from the grey ramp, not the cube.
      {"<color=#808080>g</color>", TerminalColours::Palette256, "\033[0;38;5;244mg\033[0m"},
      // Nested styles: the outer one is set again when the inner one ends.
      {"<b>a<color=red>b</color>c</b>", TerminalColours::TrueColour,
       "\033[0;1ma\033[0;1;38;2;255;0;0mb\033[0;1mc\033[0m"},
      {"<i>x</i>", TerminalColours::Palette256, "\033[0;3mx\033[0m"},
      // Size has no terminal form; tags that do not pair stay as written.
      {"<size=30>big</size>", TerminalColours::TrueColour, "big"},
      {"1 < 2 and <b>open", TerminalColours::TrueColour, "1 < 2 and <b>open"},
      {"plain", TerminalColours::TrueColour, "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(RichTextForTerminal(c.in, c.colours), c.out) << c.in;
}

TEST(TerminalText, TheEchoOfAMessageKeepsItsKindAndTrace) {
  EXPECT_EQ(Console::EchoText(LogType::Error, "<color=#FF0000>bad</color>", "at step 2", TerminalColours::None),
            "[error] bad\n  at step 2\n");
  EXPECT_EQ(Console::EchoText(LogType::Log, "ok", "", TerminalColours::None), "[info] ok\n");
}

}  // namespace
}  // namespace engine
