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

// A display the environment names but that cannot be used is said to be
// the reason the run is headless; only a driver the user chose in
// $SDL_VIDEODRIVER is taken instead.
TEST(RunScreenshot, ADisplayThatCannotBeUsedIsTheStatedReasonForHeadless) {
  int unused = 150;
  while (engine::fs::FileExists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  const std::string x11 = "DISPLAY=:" + std::to_string(unused);
  struct Case {
    std::string environment;
    std::string said;
  } cases[] = {
      {x11, "running headless (the display cannot be used: "},
      {"WAYLAND_DISPLAY=skyloft-no-such-display", "running headless (the display cannot be used: "},
      {x11 + " SDL_VIDEODRIVER=offscreen", "running headless (nothing shows in a window (offscreen)"},
  };
  std::string dir = skyloft::testing::MakeTempDir("skyloft-shot");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    auto r = skyloft::testing::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + c.environment + " " +
                                          skyloft::testing::InstallerCommand() + " run --frames 3 --data " + dir +
                                          " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
  }
  skyloft::testing::RemoveTree(dir);
}

}  // namespace
