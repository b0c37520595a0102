// The demo as `make demo` runs it where no display exists: the built-in
// script over the sample content, with and without the update first.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/command_run.h"
#include "engine/io/file_system.h"
#include "support/engine_test.h"

namespace skyloft {
namespace {

using Result = skyloft::testing::CommandResult;

Result RunDemo(const std::string& args) {
  return skyloft::testing::RunCommand(skyloft::testing::InstallerCommand() + " demo --headless " + args + " 2>&1");
}

class DemoHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { work = testing::MakeTempDir("skyloft-demo-test"); }
  void TearDown() override { testing::RemoveTree(work); }
  // Looks under work itself, so it fits only the runs that are given --work.
  bool Shot(const std::string& name) { return engine::fs::FileExists(work + "/screenshots/" + name); }
  std::string work;
};

TEST_F(DemoHeadlessTest, PlaysTheWholeFlowAndNamesItsScreenshots) {
  Result r = RunDemo("--work '" + work + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("screenshots saved in " + work + "/screenshots"), std::string::npos) << r.output;
  for (const char* shot : {"10-guidance-message.png", "11-install-list.png", "12-downloading.png", "13-one-paused.png",
                           "14-installing.png", "15-queue-moving.png", "16-all-installed.png"}) {
    EXPECT_TRUE(Shot(shot)) << shot;
  }
  // The update's screenshots must be missing when --update was not given.
  EXPECT_FALSE(Shot("01-update-notes.png"));
}

TEST_F(DemoHeadlessTest, WithoutADisplayItSaysSoAndLeavesOnlyTheScreenshotsInTheTemporaryFolder) {
  // As `make demo` runs it: no options, no display, its own temporary folder.
  Result r = skyloft::testing::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR='" + work + "' " +
                                          skyloft::testing::InstallerCommand() + " demo 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("running headless (no display"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("asked for"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("<color="), std::string::npos) << r.output;
  // What is left: skyloft-demo-XXXXXX/screenshots/*.png and nothing else.
  std::vector<std::string> left;
  // The walk yields folders as well as files, which is why the check below also accepts the two
  // folder paths.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(work)) {
    left.push_back(std::filesystem::relative(entry.path(), work).string());
  }
  ASSERT_FALSE(left.empty()) << r.output;
  // Any entry will do, since the first path component is the same for all:
  // "skyloft-demo-AbC123/screenshots/16-all-installed.png" gives "skyloft-demo-AbC123". An entry
  // without a slash makes find return npos, and substr then keeps the whole name. A second
  // top-level entry fails the loop below.
  const std::string folder = left[0].substr(0, left[0].find('/'));
  EXPECT_EQ(folder.rfind("skyloft-demo-", 0), 0u) << folder;
  for (const auto& path : left) {
    EXPECT_TRUE(path == folder || path == folder + "/screenshots" ||
                (path.rfind(folder + "/screenshots/", 0) == 0 && path.ends_with(".png")))
        << path;
  }
  const std::string shots = work + "/" + folder + "/screenshots";
  EXPECT_NE(r.output.find("screenshots saved in " + shots), std::string::npos) << r.output;
  EXPECT_TRUE(engine::fs::FileExists(shots + "/16-all-installed.png"));
}

TEST_F(DemoHeadlessTest, WithUpdateTheOlderAppUpdatesItselfAndStartsAgain) {
  Result r = RunDemo("--update --work '" + work + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  // SKYLOFT_VERSION is a string literal joined to its neighbours at compile time, so the test
  // expects the version it was built with.
  EXPECT_NE(r.output.find("the device installed version " SKYLOFT_VERSION "; starting the app again"),
            std::string::npos)
      << r.output;
  // The older app runs until the device ends it: its script never runs out
  // and hands the run over first.
  EXPECT_EQ(r.output.find("update.script is played"), std::string::npos) << r.output;
  // 143 is 128 + 15, the status for SIGTERM: the older app was ended from outside and did not
  // finish by itself.
  EXPECT_NE(r.output.find("ended by the system, status 143"), std::string::npos) << r.output;
  // Shots 01 to 03 belong to the update and 16 to the end of the install flow, so finding them
  // together shows that the run went on after the restart and kept the same folder.
  for (const char* shot : {"01-update-notes.png", "02-update-download.png", "03-update-installing.png",
                           "16-all-installed.png"}) {
    EXPECT_TRUE(Shot(shot)) << shot;
  }
}

}  // namespace
}  // namespace skyloft
