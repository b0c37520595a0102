// The installer's world with the real headset host in place of the
// simulated device: the host runs the stand-in adb (built with the tests),
// which answers from a headset folder of its own and records every call.
#pragma once

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "adb/adb_headset.h"
#include "engine/io/file_system.h"
#include "installer/installer_world.h"
#include "support/command_run.h"

namespace skyloft::testing {

inline constexpr const char* kCataloguePath =
    "/storage/emulated/0/Android/data/com.corvel.skyloft/files/InstallSceneCahce/InstallList.data";

class HeadsetWorld : public InstallerWorld {
 protected:
  void SetUp() override {
    InstallerWorld::SetUp();
    headsetDir = dataDir + "/headset";
    engine::fs::CreateDirectories(headsetDir + "/files");
    setenv("STAND_IN_ADB_DEVICE", headsetDir.c_str(), 1);
    settings.adbProgram = STAND_IN_ADB;
    settings.cataloguePath = kCataloguePath;
    settings.storeApp = "com.store.app";
  }
  void TearDown() override {
    engine::android::Player::SetCurrentActivity(nullptr);
    headset.reset();
    unsetenv("STAND_IN_ADB_DEVICE");
    InstallerWorld::TearDown();
  }

  // The headset's state, files and packages ("ID" or "ID VERSION" lines).
  void SetHeadset(const std::string& file, const std::string& text) {
    const std::string path = headsetDir + "/" + file;
    engine::fs::CreateDirectories(engine::fs::DirectoryName(path));
    engine::fs::WriteAllText(path, text);
  }
  void PublishCatalogue(const std::string& text) { SetHeadset(std::string("files") + kCataloguePath, text); }

  void Connect() {
    headset = adb::AdbHeadset::Connect(settings);
    engine::android::Player::SetCurrentActivity(headset);
  }

  // Runs frames until `done` holds, letting the host's adb calls end between
  // frames. They are real programs and downloads run on the network thread,
  // so the bound is wall time.
  bool Pump(const std::function<bool()>& done, double wallSeconds = 30) {
    auto& loop = engine::FrameLoop::Main();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      if (headset) headset->WaitForCommands(wallSeconds);
      loop.RunFrame();
    }
    return done();
  }

  // The calls adb received, each its argument list.
  std::vector<std::vector<std::string>> AdbCalls() const {
    std::vector<std::vector<std::string>> out;
    for (auto& line : ReadLines(headsetDir + "/calls.log")) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  // The lines the headset's shell read.
  std::vector<std::string> ShellLines() const { return ReadLines(headsetDir + "/shell.log"); }
  int ShellLinesStarting(const std::string& start) const {
    int n = 0;
    for (auto& l : ShellLines()) n += l.rfind(start, 0) == 0;
    return n;
  }
  std::vector<std::string> Packages() const { return ReadLines(headsetDir + "/packages"); }

  std::string headsetDir;
  adb::AdbSettings settings;
  std::shared_ptr<adb::AdbHeadset> headset;
};

}  // namespace skyloft::testing
