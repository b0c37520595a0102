// The installer as a person runs it, for the screens' end-to-end tests: the
// built executable started headless with a script, against a content server
// on loopback (in this process) and a simulated device in a folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/device_test.h"
#include "engine/io/file_system.h"
#include "engine/io/zip_archive.h"
#include "engine/io/texture_files.h"
#include "sim/content/content_server.h"
#include "support/engine_test.h"

namespace skyloft::testing {

// Drives the built installer as a separate process and offers readers for what it leaves behind. A
// test first puts packages, a version and device settings on disk, may start the server at a
// chosen rate, then calls Run with a script and inspects the host log, analytics, device file or
// screenshots. All of this lives under one temporary root that lasts for the whole test, so
// several runs share the same data and device.
class AppRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir("skyloft-screens-e2e");
    dataDir = root + "/data";
    deviceDir = root + "/device";
    serverRoot = root + "/server";
    engine::fs::CreateDirectories(serverRoot + "/packages/environmentapks");
    engine::fs::CreateDirectories(serverRoot + "/assets/package_installer/dev");
    // By default the served version equals the build's, so no update is offered; a test that wants
    // one calls ServeVersion again, which overwrites both files.
    ServeVersion(SKYLOFT_VERSION, false);
  }
  void TearDown() override {
    // The server is null when the test never started one.
    if (server) server->Stop();
    server.reset();
    RemoveTree(root);
  }

  void ServeText(const std::string& path, const std::string& text) {
    engine::fs::CreateDirectories(engine::fs::DirectoryName(serverRoot + "/" + path));
    engine::fs::WriteAllText(serverRoot + "/" + path, text);
  }
  void ServeVersion(const std::string& version, bool forced) {
    ServeText("assets/package_installer/Version.json",
              nlohmann::json{{"versionID", version}, {"forceUpdate", forced}}.dump());
    ServeText("assets/package_installer/UpdateContent.txt", "<b>Version " + version + "</b>\nBetter in every way.");
  }
  // A package file in the device's format.
  void ServePackage(const std::string& path, const std::string& packageId, const std::string& version = "1.0",
                    size_t padding = 1000) {
    skyloft::testing::WritePackageFile(serverRoot + "/" + path, packageId, version, padding);
  }
  // Packages 1..n: "Package i", pkg<i>.apk, com.environment.p<i>, all served.
  std::string Catalogue(int n, bool serve = true) {
    // The ordered type keeps the records in the order 1 to n; plain nlohmann::json sorts keys as
    // text and would put "10" before "2".
    nlohmann::ordered_json records = nlohmann::ordered_json::object();
    for (int i = 1; i <= n; ++i) {
      const std::string apk = "pkg" + std::to_string(i) + ".apk";
      const std::string id = "com.environment.p" + std::to_string(i);
      records[std::to_string(i)] = {{"type", 0}, {"id", i}, {"name", "Package " + std::to_string(i)},
                                    {"apkName", apk}, {"packageName", id}};
      // Without serving, the catalogue still lists the packages but their files are not put on the
      // server.
      if (serve) ServePackage("packages/environmentapks/" + apk, id);
    }
    // For n = 1 the result has the shape {"installDic": {"1": {"1": {"type": 0, "id": 1, ...}}}};
    // the inner key repeats the record's id.
    return nlohmann::ordered_json{{"installDic", {{"1", records}}}}.dump();
  }
  void WriteDevice(nlohmann::ordered_json settings, const std::string& catalogue = "") {
    engine::fs::CreateDirectories(deviceDir);
    // With no catalogue text, neither the file nor the setting that points to it is written.
    if (!catalogue.empty()) {
      engine::fs::WriteAllText(deviceDir + "/catalogue.json", catalogue);
      settings["catalogue"] = "catalogue.json";
    }
    if (!settings.contains("installSeconds")) settings["installSeconds"] = 0.3;
    // Replaces the whole file, so a call between two runs discards the settings that were there.
    engine::fs::WriteAllText(deviceDir + "/device.json", settings.dump(2));
  }
  // `rate`: bytes per second per transfer (0: as fast as possible).
  void StartServer(int64_t rate = 0) {
    sim::ContentServerOptions options;
    options.root = serverRoot;
    options.rate = rate;
    server = std::make_unique<sim::ContentServer>(options);
    server->Start();
  }

  struct Result {
    int status = -1;
    std::string output;  // standard output and error together
  };
  // Runs the app headless with `script` (written to a file) in the root
  // folder, so screenshots land there.
  Result Run(const std::string& script, const std::string& extra = "") {
    // Starts at full speed if no server exists yet, so a test that needs a slower rate has to call
    // StartServer before its first Run.
    if (!server) StartServer();
    // The counter gives each run its own script file: run1.script, then run2.script.
    const std::string file = root + "/run" + std::to_string(++runs_) + ".script";
    engine::fs::WriteAllText(file, script);
    // The extra text is added unquoted, so it can carry several options; the paths are in single
    // quotes.
    const std::string cmd = "cd '" + root + "' && " + skyloft::testing::InstallerCommand() +
                            " run --headless --data '" + dataDir + "' --device '" + deviceDir + "' --server " +
                            server->BaseUrl() + " --script '" + file + "' " + extra + " 2>&1";
    auto run = skyloft::testing::RunCommand(cmd);
    Result r;
    r.status = run.status;
    r.output = run.output;
    return r;
  }

  // Empty lines are skipped and the last line needs no newline: "a\n\nb" gives "a" and "b". A
  // missing file gives an empty list, the same as a log without entries.
  std::vector<std::string> Lines(const std::string& file) const {
    std::vector<std::string> lines;
    if (!engine::fs::FileExists(file)) return lines;
    const std::string text = engine::fs::ReadAllText(file);
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      if (end > from) lines.push_back(text.substr(from, end - from));
      from = end + 1;
    }
    return lines;
  }
  // host.log lines of one operation.
  std::vector<std::string> HostCalls(const std::string& operation) const {
    std::vector<std::string> out;
    for (auto& line : Lines(deviceDir + "/host.log")) {
      // The operation must be the whole line or be followed by a space, so a longer name that
      // merely begins the same way does not match.
      if (line == operation || line.rfind(operation + " ", 0) == 0) out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    // A line that is not JSON or has no "event" throws, which fails the test.
    for (auto& line : Lines(dataDir + "/analytics.jsonl")) out.push_back(nlohmann::json::parse(line).at("event"));
    return out;
  }
  nlohmann::json Device() const { return nlohmann::json::parse(engine::fs::ReadAllText(deviceDir + "/device.json")); }
  // A screenshot's pixel as 0xRRGGBB.
  uint32_t Pixel(const std::string& png, int x, int y) const {
    // The shift drops the lowest byte, the alpha: 0x336699FF becomes 0x336699.
    return engine::LoadTextureFromFile(root + "/" + png).PixelAt(x, y) >> 8;
  }

  std::string root, dataDir, deviceDir, serverRoot;
  std::unique_ptr<sim::ContentServer> server;

 private:
  int runs_ = 0;
};

}  // namespace skyloft::testing
