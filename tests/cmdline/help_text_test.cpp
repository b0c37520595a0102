// The usage lines, --help and man page SYNOPSIS made from a command's
// description.
#include <gtest/gtest.h>

#include <string>

#include "cmdline/command_spec.h"
#include "cmdline/help_text.h"
#include "cmdline/man_page.h"

namespace {

using namespace skyloft::cmdline;

// A command listing by default, with connections one at a time and a form
// whose word belongs to an option: "--pair HOST:PORT CODE".
CommandSpec Pairing() {
  CommandSpec c{.name = "devices", .summary = "list the headsets"};
  c.options = {
      {.name = "app", .kind = ValueKind::Text, .valueName = "ID", .help = "an app"},
      {.name = "connect", .kind = ValueKind::Text, .valueName = "HOST:PORT", .help = "connect", .inConfigFile = false},
      {.name = "pair", .kind = ValueKind::Text, .valueName = "HOST:PORT", .help = "pair", .excludes = {"connect"},
       .inConfigFile = false},
  };
  c.forms = {{}, {{.name = "CODE", .help = "the pairing code", .withOption = "pair"}}};
  return c;
}

// The word of a form that goes with an option follows that option's value,
// and nothing shows it as a word of the command alone; the option and those
// it excludes are not offered beside the other forms.
TEST(UsageForms, AWordOfAnOptionFollowsItsValue) {
  const CommandSpec c = Pairing();
  EXPECT_EQ(UsageText(c),
            "usage: skyloft-installer devices [--app ID] [--connect HOST:PORT]\n"
            "       skyloft-installer devices --pair HOST:PORT CODE [--app ID]\n");
  const std::string man = CommandManPage(c, "1.0");
  const std::string synopsis = man.substr(man.find(".SH SYNOPSIS"), man.find(".SH DESCRIPTION") - man.find(".SH SYNOPSIS"));
  EXPECT_EQ(synopsis,
            ".SH SYNOPSIS\n"
            ".B skyloft\\-installer devices\n"
            "[\\fB\\-\\-app\\fR \\fIID\\fR] [\\fB\\-\\-connect\\fR \\fIHOST:PORT\\fR]\n"
            ".br\n"
            ".B skyloft\\-installer devices\n"
            "\\fB\\-\\-pair\\fR \\fIHOST:PORT\\fR \\fICODE\\fR [\\fB\\-\\-app\\fR \\fIID\\fR]\n");
}

// The config file's example keys are the command's own options, so a user
// who copies one writes a key the command takes; a command whose options are
// all for the command line has no config text.
TEST(ConfigFileText, ExampleKeysAreTheCommandsOwn) {
  const OptionSpec shots{.name = "shots", .kind = ValueKind::Folder, .valueName = "DIR", .help = "where"};
  const OptionSpec headless{.name = "headless", .help = "no window"};
  const OptionSpec once{.name = "once", .help = "once", .inConfigFile = false};
  struct Case {
    std::string name;
    std::vector<OptionSpec> options;
    std::string example;  // empty: no config text at all
  } cases[] = {
      {"a value and a flag", {once, headless, shots}, "(shots=DIR, headless=true)"},
      {"values only", {shots}, "(shots=DIR)"},
      {"flags only", {once, headless}, "(headless=true)"},
      {"command line only", {once}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandSpec command{.name = "demo", .summary = "show it", .options = c.options};
    // Unwrapped, as a reader would join the lines.
    std::string help;
    for (char ch : CommandHelp(command, "/home/u/.config/skyloft-installer.conf")) help += ch == '\n' ? ' ' : ch;
    while (help.find("  ") != std::string::npos) help.erase(help.find("  "), 1);
    EXPECT_EQ(help.find("server=URL"), std::string::npos) << help;
    if (c.example.empty()) {
      EXPECT_EQ(help.find("config file:"), std::string::npos) << help;
      EXPECT_EQ(CommandManPage(command, "1.0").find(".SH FILES"), std::string::npos);
    } else {
      EXPECT_NE(help.find("without their dashes " + c.example + "."), std::string::npos) << help;
    }
  }
}

}  // namespace
