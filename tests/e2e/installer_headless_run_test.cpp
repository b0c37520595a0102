// The built executable run headless against a content server on loopback and
// a simulated device folder: the real start-up, from the update check to the
// catalogue load, as a person would run it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/io/file_system.h"
#include "installer/installer_world.h"
#include "sim/content/content_server.h"
#include "support/command_run.h"
#include "support/engine_test.h"
#include "support/xvfb_server.h"

namespace {

using skyloft::testing::CatalogueText;

using Result = skyloft::testing::CommandResult;

// Each test gets a temporary folder for the server root, the device and the app's data, with a
// content server running inside the test process. The installer itself runs as a separate process,
// so it is judged only from outside: by its exit status, its output with the error stream merged
// in, and the files it leaves in the device and data folders. Tests about the update check publish
// a version first, then run the app and read those files.
Result RunExecutable(const std::string& args) {
  return skyloft::testing::RunCommand(skyloft::testing::InstallerCommand() + " " + args + " 2>&1");
}

// Only the server's folders are created up front. The device and data folders are left to the app,
// so a test that presets device files has to create the device folder first.
class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = skyloft::testing::MakeTempDir("skyloft-run");
    serverRoot = dir + "/server";
    engine::fs::CreateDirectories(serverRoot + "/assets/package_installer");
    engine::fs::CreateDirectories(serverRoot + "/packages/environmentapks");
    skyloft::sim::ContentServerOptions options;
    options.root = serverRoot;
    // Runs before any app start, because the server's address goes onto the app's command line.
    server = std::make_unique<skyloft::sim::ContentServer>(options);
    server->Start();
  }
  void TearDown() override {
    // The server stops before the folder it serves is removed.
    server->Stop();
    skyloft::testing::RemoveTree(dir);
  }
  void PublishVersion(const std::string& version) {
    engine::fs::WriteAllText(serverRoot + "/assets/package_installer/Version.json",
                             nlohmann::json{{"versionID", version}, {"forceUpdate", false}}.dump());
    engine::fs::WriteAllText(serverRoot + "/assets/package_installer/UpdateContent.txt", "notes");
  }
  // The frame limit is what ends the run and lets this call return. Device and data paths stay the
  // same within a test, so a second call starts from the files the first one left.
  Result RunApp(int frames = 60) {
    return RunExecutable("run --headless --frames " + std::to_string(frames) + " --device " + dir + "/device --server " +
               server->BaseUrl() + " --data " + dir + "/data");
  }
  // A missing file reads as empty text, so callers can search or print it without a check of their
  // own.
  std::string Read(const std::string& rel) {
    const std::string path = dir + "/" + rel;
    return engine::fs::FileExists(path) ? engine::fs::ReadAllText(path) : std::string();
  }
  // Gives text only when the folder holds exactly one log. None or several give an empty string,
  // and a search for an expected line then fails.
  std::string LogText() {
    auto files = engine::fs::ListFiles(dir + "/data/Log");
    return files.size() == 1 ? engine::fs::ReadAllText(files[0]) : std::string();
  }

  std::string dir;
  std::string serverRoot;
  std::unique_ptr<skyloft::sim::ContentServer> server;
};

TEST_F(HeadlessRunTest, AFreshDeviceOfTheCurrentVersionStartsTheInstaller) {
  // The build's own version is published, so the update check finds nothing newer.
  PublishVersion(SKYLOFT_VERSION);
  Result r = RunApp();
  ASSERT_EQ(r.status, 0) << r.output;
  // A fresh device folder with its defaults.
  EXPECT_TRUE(engine::fs::FileExists(dir + "/device/device.json"));
  const std::string log = LogText();
  EXPECT_NE(log.find("already the latest version"), std::string::npos) << log;
  // The installer asked the device what it needs and saved its files.
  const std::string host = Read("device/host.log");
  for (const char* call : {"onWexaCall", "mainAppExists", "getSceneList", "getInstalledApplications"}) {
    EXPECT_NE(host.find(call), std::string::npos) << call << "\n" << host;
  }
  EXPECT_TRUE(engine::fs::FileExists(dir + "/data/User/SceneDic.data"));
}

TEST_F(HeadlessRunTest, ANewerBuildOnTheServerHoldsTheInstallerBack) {
  PublishVersion("99.0");
  engine::fs::CreateDirectories(dir + "/device");
  engine::fs::WriteAllText(dir + "/device/catalogue.json",
                           CatalogueText({{0, {{1, "forest.apk", "com.environment.forest", 0}}}}));
  engine::fs::WriteAllText(dir + "/device/device.json", R"({"catalogue": "catalogue.json"})");
  Result r = RunApp();
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string log = LogText();
  EXPECT_NE(log.find("remote version code:99.0"), std::string::npos) << log;
  EXPECT_NE(log.find("getting update content"), std::string::npos) << log;
  // The catalogue request comes after the update check, so a start-up held there leaves no such
  // call in the host's log.
  EXPECT_EQ(Read("device/host.log").find("getSceneList"), std::string::npos);
}

TEST_F(HeadlessRunTest, AnInterruptEndsTheRunWithItsStatusAndLeavesTheStoredFilesWhole) {
  using namespace std::chrono_literals;
  PublishVersion(SKYLOFT_VERSION);
  // No frame limit: the run goes on until it is stopped.
  skyloft::testing::DisplayProcess app("",
                                       "exec " + skyloft::testing::InstallerCommand() + " run --headless --device " +
                                           dir + "/device --server " + server->BaseUrl() + " --data " + dir + "/data",
                                       dir + "/app.out");
  // This file appears once the catalogue has been loaded and saved, which shows that the signal
  // will meet a running installer.
  const std::string stored = dir + "/data/User/SceneDic.data";
  // The deadline turns a run that never stores the file into a failed assertion with its output,
  // not an endless wait.
  const auto end = std::chrono::steady_clock::now() + 40s;
  while (!engine::fs::FileExists(stored) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(engine::fs::FileExists(stored)) << Read("app.out");
  const std::string before = engine::fs::ReadAllText(stored);
  // The command starts with exec, so the installer replaces the shell and receives the signal
  // itself.
  app.Signal(SIGINT);
  // 130 is the usual status for an interrupt: 128 plus 2, the number of SIGINT.
  EXPECT_EQ(app.Wait(30s), 130) << Read("app.out");
  EXPECT_EQ(engine::fs::ReadAllText(stored), before);
  // The next run starts from what was stored.
  Result r = RunApp();
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(HeadlessRunTest, AMalformedDeviceFileIsAClearError) {
  engine::fs::CreateDirectories(dir + "/device");
  // The JSON breaks off after the key, so it cannot be parsed.
  engine::fs::WriteAllText(dir + "/device/device.json", "{\"installSeconds\": ");
  Result r = RunApp(5);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("device.json"), std::string::npos) << r.output;
}

}  // namespace
