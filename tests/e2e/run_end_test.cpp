// The end of a run: the real executable on the demo content, ended early
// while its start-up is still under way (a panel loading, requests in
// flight), must exit 0 every time. Under the sanitizer build a use of
// something the process already freed fails the run with status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/file_system.h"
#include "sim/content/content_server.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace skyloft {
namespace {

namespace stdfs = std::filesystem;

class RunEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content = std::string(SKYLOFT_BUILD_DIR) + "/demo-content";
    ASSERT_TRUE(engine::fs::FileExists(content + "/device/device.json")) << "no demo content in " << content;
    root = testing::MakeTempDir("skyloft-run-end");
    sim::ContentServerOptions options;
    options.root = content + "/server";
    server = std::make_unique<sim::ContentServer>(options);
    server->Start();
  }
  void TearDown() override {
    if (server) server->Stop();
    testing::RemoveTree(root);
  }

  // A fresh headset and data folder for run `n`; the command that runs the
  // app on them from `root`, with paths relative to it or absolute.
  std::string Command(int n, bool relative, const std::string& extra) {
    const std::string name = "run" + std::to_string(n);
    engine::fs::CreateDirectories(root + "/" + name);
    stdfs::copy(content + "/device", root + "/" + name + "/device", stdfs::copy_options::recursive);
    const std::string at = relative ? name : root + "/" + name;
    return testing::InstallerCommand() + " run --headless --data '" + at + "/data' --device '" + at +
           "/device' --server " + server->BaseUrl() + " " + extra + " > '" + root + "/" + name + ".out' 2>&1";
  }
  std::string Output(int n) { return engine::fs::ReadAllText(root + "/run" + std::to_string(n) + ".out"); }

  std::string content, root;
  std::unique_ptr<sim::ContentServer> server;
};

TEST_F(RunEndTest, QuittingAsSoonAsTheListShowsEndsWithStatusZero) {
  // The quit button's quit and the system's close, each as soon as the
  // list shows (the message over it is still loading).
  engine::fs::WriteAllText(root + "/quit.script", "wait-for BtnDownloadAll 60\nquit\n");
  engine::fs::WriteAllText(root + "/close.script", "wait-for BtnDownloadAll 60\nclose\n");
  for (int n = 0; n < 6; ++n) {
    const bool relative = n % 2 == 1;
    const std::string script = root + (n < 4 ? "/quit.script" : "/close.script");
    auto r = testing::RunCommand("cd '" + root + "' && " + Command(n, relative, "--script '" + script + "'"));
    EXPECT_EQ(r.status, 0) << "run " << n << (relative ? " (relative paths)" : "") << ":\n" << Output(n);
  }
}

TEST_F(RunEndTest, ShortRunsSideBySideEndWithStatusZero) {
  // A few frames: the update check's requests are still in flight.
  std::string cmd = "cd '" + root + "' && { ";
  constexpr int kRuns = 8;
  for (int n = 0; n < kRuns; ++n) {
    cmd += "( " + Command(n, n % 2 == 1, "--frames 3") + "; echo \"run " + std::to_string(n) + " $?\" ) & ";
  }
  cmd += "wait; }";
  auto r = testing::RunCommand(cmd);
  ASSERT_EQ(r.status, 0) << r.output;
  for (int n = 0; n < kRuns; ++n) {
    EXPECT_NE(r.output.find("run " + std::to_string(n) + " 0\n"), std::string::npos)
        << r.output << "\nrun " << n << ":\n" << Output(n);
  }
}

}  // namespace
}  // namespace skyloft
