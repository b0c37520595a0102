// The man pages and the bash completion that the build writes from the
// commands' descriptions: a page per command that man renders without a
// warning and that explains every option, and a completion that offers the
// commands, the options and files or folders where they are wanted.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "engine/io/file_system.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace {

using skyloft::testing::InstallerCommand;
using skyloft::testing::RunCommand;

class GeneratedDocs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new std::string(skyloft::testing::MakeTempDir("skyloft-docs"));
    auto r = RunCommand(InstallerCommand() + " write-docs --man '" + *dir + "/man' --completion '" + *dir +
                        "/completion' 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
  }
  static void TearDownTestSuite() {
    skyloft::testing::RemoveTree(*dir);
    delete dir;
  }

  // The command names the program's --help lists.
  static std::set<std::string> CommandNames() {
    auto help = RunCommand(InstallerCommand() + " --help");
    std::set<std::string> names;
    std::regex listed(R"(\n  ([a-z][a-z-]*) )");
    for (std::sregex_iterator it(help.output.begin(), help.output.end(), listed), end; it != end; ++it) {
      names.insert((*it)[1]);
    }
    return names;
  }

  // What bash's completion offers for the words typed so far (the last one
  // being completed), one candidate a line.
  static std::string Complete(const std::string& typedLine, const std::string& cwd = "/") {
    // bash splits words at '=' as well: "--script=x" is "--script", "=", "x".
    std::string typed;
    for (size_t i = 0; i < typedLine.size(); ++i) {
      typed += typedLine[i] == '=' ? (i + 1 < typedLine.size() ? " = " : " =") : std::string(1, typedLine[i]);
    }
    const std::string script = "source '" + *dir + "/completion'; cd '" + cwd + "'; COMP_WORDS=(" + typed +
                               "); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); " +
                               "[[ \"" + typed + "\" == *' ' ]] && { COMP_WORDS+=(''); COMP_CWORD=$((COMP_CWORD+1)); }; " +
                               "_skyloft_installer; printf '%s\\n' \"${COMPREPLY[@]}\"";
    return RunCommand("bash -c '" + Quote(script) + "' 2>&1").output;
  }
  static std::string Quote(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
  }

  static std::string* dir;
};
std::string* GeneratedDocs::dir = nullptr;

TEST_F(GeneratedDocs, EachCommandHasAManPageThatRendersCleanlyAndExplainsEveryOption) {
  const auto names = CommandNames();
  ASSERT_TRUE(names.count("run")) << "the --help lists no commands";
  std::vector<std::string> pages = {"skyloft-installer"};
  for (const auto& n : names) pages.push_back("skyloft-installer-" + n);
  for (const auto& page : pages) {
    const std::string file = *dir + "/man/" + page + ".1";
    ASSERT_TRUE(engine::fs::FileExists(file)) << file;
    // groff's warnings: bad requests, unknown escapes, lines it cannot fill.
    auto lint = RunCommand("groff -man -Tutf8 -ww -z '" + file + "' 2>&1");
    EXPECT_EQ(lint.output, "") << page;
    auto shown = RunCommand("MANWIDTH=80 man -l '" + file + "' 2>&1 | col -b");
    EXPECT_EQ(shown.status, 0) << shown.output;
    if (page == "skyloft-installer") {
      for (const auto& n : names) EXPECT_NE(shown.output.find("skyloft-installer-" + n + "(1)"), std::string::npos) << n;
      EXPECT_NE(shown.output.find("config.ini"), std::string::npos);
      continue;
    }
    const std::string name = page.substr(std::string("skyloft-installer-").size());
    // Every option the command's --help explains is on its page.
    auto help = RunCommand(InstallerCommand() + " " + name + " --help");
    std::regex option(R"(\n  (--[a-z][a-z-]*))");
    for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end; ++it) {
      EXPECT_NE(shown.output.find((*it)[1].str()), std::string::npos) << page << ": " << (*it)[1];
    }
    EXPECT_NE(shown.output.find("EXIT STATUS"), std::string::npos) << page;
  }
  // The run page says where the config file is.
  auto run = RunCommand("MANWIDTH=80 man -l '" + *dir + "/man/skyloft-installer-run.1' 2>&1 | col -b");
  EXPECT_NE(run.output.find("$XDG_CONFIG_HOME/skyloft-installer/config.ini"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("SKYLOFT_ADB"), std::string::npos);
}

TEST_F(GeneratedDocs, BashCompletesCommandsOptionsAndTheirValues) {
  const std::string files = skyloft::testing::MakeTempDir("skyloft-complete");
  engine::fs::CreateDirectories(files + "/shots");
  engine::fs::WriteAllText(files + "/script.txt", "quit\n");
  struct Case {
    std::string typed;
    std::vector<std::string> offered, notOffered;
  } cases[] = {
      {"skyloft-installer se", {"serve"}, {"run"}},
      {"skyloft-installer ", {"run", "fetch", "devices", "--help"}, {}},
      {"skyloft-installer run --he", {"--headless", "--help"}, {"--server"}},
      {"skyloft-installer run --no-a", {"--no-adb"}, {"--no-server"}},
      {"skyloft-installer run --script ", {"script.txt", "shots"}, {"--headless"}},
      {"skyloft-installer run --script=", {"script.txt", "shots"}, {"--headless"}},
      {"skyloft-installer run --device ", {"shots"}, {"script.txt"}},
      {"skyloft-installer run --server ", {}, {"script.txt", "shots"}},
      {"skyloft-installer demo --shots=sh", {"shots"}, {}},
      {"skyloft-installer data ", {"dump", "write"}, {"script.txt"}},
      {"skyloft-installer data write ", {"scenes", "states", "dontagain"}, {"script.txt"}},
      {"skyloft-installer data write states ", {"script.txt"}, {"scenes"}},
      {"skyloft-installer data dump ", {"script.txt"}, {"scenes", "write"}},
      {"skyloft-installer serve ", {"shots"}, {"script.txt"}},
      {"skyloft-installer serve --port 8080 ", {"shots"}, {"script.txt"}},
      {"skyloft-installer fetch http://x/a ", {"script.txt"}, {}},
  };
  for (const auto& c : cases) {
    const std::string got = "\n" + Complete(c.typed, files);
    for (const auto& w : c.offered) EXPECT_NE(got.find("\n" + w + "\n"), std::string::npos) << c.typed << " -> " << got;
    for (const auto& w : c.notOffered) EXPECT_EQ(got.find("\n" + w + "\n"), std::string::npos) << c.typed << " -> " << got;
  }
  skyloft::testing::RemoveTree(files);
}

}  // namespace
