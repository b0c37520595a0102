// The installer run with a window where there is no display: headless, and
// its last frame saved on request.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "engine/io/file_system.h"
#include "engine/io/texture_files.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace {

std::string RunCli(const std::string& args, int& status) {
  auto r = skyloft::testing::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + skyloft::testing::InstallerCommand() +
                                        " " + args + " 2>&1");
  status = r.status;
  return r.output;
}

TEST(RunScreenshot, WithoutDisplayRunsHeadlessAndSavesTheLastFrame) {
  std::string dir = skyloft::testing::MakeTempDir("skyloft-shot");
  int status = -1;
  std::string out = RunCli("run --frames 5 --data " + dir + " --screenshot " + dir + "/last.png", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("running headless (no display"), std::string::npos) << out;
  ASSERT_TRUE(engine::fs::FileExists(dir + "/last.png")) << out;
  engine::Texture t = engine::LoadTextureFromFile(dir + "/last.png");
  EXPECT_EQ(t.width, 1280);
  EXPECT_EQ(t.height, 720);
  skyloft::testing::RemoveTree(dir);
}

}  // namespace
