// The console echo of a run: colours on a terminal, plain text in a pipe; the
// log file keeps the messages as they were written.
#include <gtest/gtest.h>

#include "engine/io/file_system.h"
#include "support/command_run.h"
#include "support/engine_test.h"
#include "terminal_run.h"

namespace {

// Each test gets its own temporary folder, and the installer is given it as --data. Any log found
// under it therefore comes from the runs of that test alone.
class ConsoleEchoTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = skyloft::testing::MakeTempDir("skyloft-echo"); }
  void TearDown() override { skyloft::testing::RemoveTree(dir); }
  std::vector<std::string> RunArgs() const {
    return {"run", "--headless", "--frames", "5", "--server", "http://127.0.0.1:9", "--data", dir};
  }
  // Reads the first file that the folder listing gives. With no log it returns an empty text, so
  // the expectation on it fails with a message instead of indexing an empty list.
  std::string LogText() const {
    auto files = engine::fs::ListFiles(dir + "/Log");
    return files.empty() ? "" : engine::fs::ReadAllText(files[0]);
  }
  std::string dir;
};

TEST_F(ConsoleEchoTest, ATerminalShowsTheColourAndThePipePlainText) {
  // `env` is added to the environment RunOnTerminal sets up, so the empty case is a plain
  // xterm-256color. The log's #2AFF00 is 42, 255, 0 in decimal, which truecolor sends as is. The
  // 256-colour form sends 46, the cube's pure green: 16 + 36*0 + 6*5 + 0.
  struct Case {
    std::vector<std::string> env;
    std::string shows;
  } cases[] = {
      {{}, "\033[0;38;5;46mchecking update...\033[0m"},
      {{"COLORTERM=truecolor"}, "\033[0;38;2;42;255;0mchecking update...\033[0m"},
      {{"NO_COLOR=1"}, "[info] checking update...\r\n"},
      {{"TERM=dumb"}, "[info] checking update...\r\n"},
  };
  for (const auto& c : cases) {
    auto r = skyloft::testing::RunOnTerminal(RunArgs(), 100, c.env);
    EXPECT_EQ(r.status, 0) << r.screen;
    // The plain cases end in "\r\n" because the terminal turns each newline into a carriage return
    // and a newline. The pipe below gets the bare "\n".
    EXPECT_NE(r.screen.find(c.shows), std::string::npos) << (c.env.empty() ? "" : c.env[0]) << "\n" << r.screen;
    EXPECT_EQ(r.screen.find("<color="), std::string::npos) << r.screen;
  }
  std::string cmd = skyloft::testing::InstallerCommand();
  for (const auto& a : RunArgs()) cmd += " '" + a + "'";
  auto piped = skyloft::testing::RunCommand(cmd + " 2>&1");
  EXPECT_NE(piped.output.find("[info] checking update...\n"), std::string::npos) << piped.output;
  EXPECT_EQ(piped.output.find("<color="), std::string::npos) << piped.output;
  EXPECT_EQ(piped.output.find("\033"), std::string::npos) << piped.output;
  EXPECT_NE(LogText().find("<color=#2AFF00>checking update...</color>\n\n\n"), std::string::npos) << LogText();
}

TEST_F(ConsoleEchoTest, HeadlessForWantOfADisplaySaysSoAndNotThatItWasAskedFor) {
  // Both display variables are removed, so the result is the same on a desktop as on a machine
  // without a screen. --headless is left out on purpose: the reason printed must come from the
  // missing display.
  std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + skyloft::testing::InstallerCommand() +
                    " run --frames 2 --server http://127.0.0.1:9 --data '" + dir + "' 2>&1";
  auto r = skyloft::testing::RunCommand(cmd);
  EXPECT_NE(r.output.find("running headless (no display"), std::string::npos) << r.output;
  auto asked = skyloft::testing::RunCommand(skyloft::testing::InstallerCommand() +
                                            " run --headless --frames 2 --server http://127.0.0.1:9 --data '" + dir +
                                            "' 2>&1");
  EXPECT_NE(asked.output.find("running headless (--headless given)"), std::string::npos) << asked.output;
}

}  // namespace
