// `run --script FILE` with a script that cannot be played: the reasons come
// before anything starts, all of them.
#include <gtest/gtest.h>

#include "engine/io/file_system.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace {

using skyloft::testing::InstallerCommand;
using skyloft::testing::RunCommand;

// The fixture makes only the outer folder. The data folder inside it is left for the installer to
// create, so its absence after a run shows that the run did not start.
class ScriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = skyloft::testing::MakeTempDir("skyloft-script"); }
  void TearDown() override { skyloft::testing::RemoveTree(dir); }
  skyloft::testing::CommandResult Run(const std::string& script) {
    return RunCommand(InstallerCommand() + " run --headless --server http://127.0.0.1:9 --data '" + dir +
                      "/data' --script '" + script + "' 2>&1");
  }
  std::string dir;
};

TEST_F(ScriptFileTest, EveryBadLineIsReportedAndTheRunDoesNotStart) {
  const std::string script = dir + "/bad.script";
  engine::fs::WriteAllText(script,
                           "# a comment\n"
                           "wait 1\n"
                           "tap\n"
                           "wait soon\n"
                           "\n"
                           "wait-until 101 Finished\n"
                           "screenshot shot.jpg\n"
                           "quit\n"
                           "close\n"
                           "close now\n");
  auto r = Run(script);
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string prefix = "skyloft-installer run: script " + script + ": ";
  for (const char* line : {"line 3: expected \"tap NAME\"", "line 4: seconds must be a number",
                           "line 6: no package state is named \"Finished\"", "line 7: a screenshot is saved as a .png",
                           "line 10: expected \"close\""}) {
    EXPECT_NE(r.output.find(prefix + line), std::string::npos) << line << "\n" << r.output;
  }
  EXPECT_EQ(r.output.find("line 2"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("line 8"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("line 9"), std::string::npos) << r.output;
  // Nothing ran: no data folder, no log.
  EXPECT_FALSE(engine::fs::DirectoryExists(dir + "/data")) << r.output;
}

TEST_F(ScriptFileTest, AScriptThatCannotBeReadSaysWhyWithoutALineNumber) {
  // A folder is a case of its own because Linux lets it be opened for reading and fails only at
  // the read itself.
  engine::fs::CreateDirectories(dir + "/a-folder");
  struct Case {
    std::string path, says;
  } cases[] = {
      {dir + "/missing.script", "no such file"},
      {dir + "/a-folder", "it is a folder"},
  };
  for (const auto& c : cases) {
    auto r = Run(c.path);
    EXPECT_EQ(r.status, 1) << r.output;
    // The reason must follow the path directly, which leaves no room for a line number between
    // them.
    EXPECT_NE(r.output.find("skyloft-installer run: script " + c.path + ": " + c.says), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("line 0"), std::string::npos) << r.output;
  }
}

}  // namespace
