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

}  // namespace
