// Every command answers --help and -h with its usage, each of its options
// explained and the exit statuses, and exits 0.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/command_run.h"

namespace {

using skyloft::testing::InstallerCommand;
using skyloft::testing::RunCommand;

TEST(CommandHelp, EveryCommandExplainsEachOptionOfItsUsage) {
  // The command names as the main help lists them ("  NAME ...").
  auto main = RunCommand(InstallerCommand() + " --help");
  ASSERT_EQ(main.status, 0);
  EXPECT_NE(main.output.find("130  interrupted"), std::string::npos) << main.output;
  {
    std::istringstream lines(main.output);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  std::set<std::string> names;
  std::regex listed(R"(\n  ([a-z][a-z-]*) )");
  for (std::sregex_iterator it(main.output.begin(), main.output.end(), listed), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  for (const char* expected : {"run", "demo", "fetch", "serve", "data", "pack-assets"}) {
    EXPECT_TRUE(names.count(expected)) << expected << " is not listed:\n" << main.output;
  }
  for (const auto& name : names) {
    for (const char* flag : {"--help", "-h"}) {
      auto r = RunCommand(InstallerCommand() + " " + name + " " + flag + " 2>&1");
      EXPECT_EQ(r.status, 0) << name << " " << flag << "\n" << r.output;
      const std::string usage = "usage: skyloft-installer " + name;
      ASSERT_EQ(r.output.rfind(usage, 0), 0u) << name << " " << flag << "\n" << r.output;
      EXPECT_NE(r.output.find("exit status:"), std::string::npos) << name;
      // Every line fits a terminal of 80 columns.
      std::istringstream lines(r.output);
      for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << name << ": " << line;
      // Each option of the usage line is explained on a line of its own below.
      const std::string usageLine = r.output.substr(0, r.output.find('\n'));
      const std::string body = r.output.substr(usageLine.size());
      std::regex option(R"(--[a-z][a-z-]*)");
      for (std::sregex_iterator it(usageLine.begin(), usageLine.end(), option), end; it != end; ++it) {
        EXPECT_NE(body.find("\n  " + it->str()), std::string::npos)
            << name << ": " << it->str() << " is not explained\n" << r.output;
      }
    }
  }
}

TEST(CommandHelp, WrongUsageNamesTheCommandAndPointsToItsHelp) {
  struct Case {
    std::string args, says;
  } cases[] = {
      {"fetch http://127.0.0.1:9/a b c", "skyloft-installer fetch: unexpected argument \"c\""},
      {"fetch http://127.0.0.1:9/a", "skyloft-installer fetch: needs a file"},
      {"fetch --bogus", "skyloft-installer fetch: unknown option --bogus"},
      {"demo extra", "skyloft-installer demo: unexpected argument \"extra\""},
      {"run --script", "skyloft-installer run: --script needs a file"},
      {"run --script-when-headless x", "skyloft-installer run: unknown option --script-when-headless"},
  };
  for (const auto& c : cases) {
    auto r = RunCommand(InstallerCommand() + " " + c.args + " 2>&1");
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find("--help"), std::string::npos) << c.args << "\n" << r.output;
  }
}

}  // namespace
