// Runs the built executable the way a person would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/io/file_system.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace {

using Result = skyloft::testing::CommandResult;

// stdout and stderr together
Result RunCli(const std::string& args) {
  // The redirection comes last and lets the shell merge error messages into the captured output.
  // The arguments are pasted in unquoted, so a space always separates two of them and a path
  // passed here must not contain one.
  return skyloft::testing::RunCommand(skyloft::testing::InstallerCommand() + " " + args + " 2>&1");
}

class CliTest : public ::testing::Test {
 protected:
  // A fresh folder for each test means that the log files counted below come from that test's own
  // run.
  void SetUp() override { dir = skyloft::testing::MakeTempDir("skyloft-cli"); }
  void TearDown() override { skyloft::testing::RemoveTree(dir); }
  std::string dir;
};

TEST_F(CliTest, HeadlessRunOfTenFramesLeavesOneLogFileWithTheEnginesRecords) {
  // The update check of the start asks a port where nothing listens.
  Result r = RunCli("run --headless --frames 10 --server http://127.0.0.1:9 --data " + dir);
  ASSERT_EQ(r.status, 0) << r.output;
  auto files = engine::fs::ListFiles(dir + "/Log");
  ASSERT_EQ(files.size(), 1u);
  std::string name = engine::fs::FileName(files[0]);
  // With a start position of 0, rfind can match only at the beginning, so this checks the prefix.
  EXPECT_EQ(name.rfind("installer", 0), 0u);
  // The time stamp differs from run to run, so the length alone is compared: 9 letters, 14 digits
  // and 4 characters of extension make 27.
  EXPECT_EQ(name.size(), std::string("installer20240307021530.log").size());
  std::string text = engine::fs::ReadAllText(files[0]);
  // The three line breaks are part of the match, so the record must end right after this text.
  EXPECT_NE(text.find("frame loop running at 72 frames per second\n\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("frame loop stopped after 10 frames\n\n\n"), std::string::npos) << text;
}

TEST_F(CliTest, HelpVersionAndBadArguments) {
  // Help and version end with status 0, while a mistake in the arguments gives 2. The status is
  // checked along with a piece of the output.
  struct Case {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"--help", 0, "usage: skyloft-installer"},
      {"--version", 0, "skyloft-installer 1."},
      {"", 2, "usage"},
      {"frobnicate", 2, "unknown command"},
      {"run --frames", 2, "--frames needs a value"},
      {"run --frames zero", 2, "--frames needs a positive number"},
      {"run --server ftp://x", 2, "--server must be"},
      {"run --bogus", 2, "unknown option --bogus"},
      {"run --timeout soon", 2, "--timeout needs a number of seconds (0: no limit), not \"soon\""},
      {"run --timeout -1", 2, "--timeout needs a number of seconds"},
  };
  for (const auto& c : cases) {
    // Puts the data folder straight after run and keeps the rest in place, so "run --frames zero"
    // becomes run, --data with the folder, then --frames zero. Inserting it at the end instead
    // would hand --data to "run --frames" as its value and hide the missing one.
    std::string args = c.args.rfind("run", 0) == 0 ? "run --data " + dir + c.args.substr(3) : c.args;
    Result r = RunCli(args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST_F(CliTest, AnUnusableDataFolderIsAClearError) {
  std::string file = dir + "/plain-file";
  engine::fs::WriteAllText(file, "x");
  Result r = RunCli("run --headless --frames 1 --server http://127.0.0.1:9 --data " + file);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("is a file, not a folder"), std::string::npos) << r.output;
  // Here the path leads through a plain file, so the folder cannot be created at all. That is a
  // different failure from the path being a file, and it has its own message.
  Result nested = RunCli("run --headless --frames 1 --server http://127.0.0.1:9 --data " + file + "/below");
  EXPECT_NE(nested.status, 0);
  EXPECT_NE(nested.output.find("unusable data folder"), std::string::npos) << nested.output;
}

}  // namespace
