// The world the installer runs in, for its tests: a simulated device in a
// folder of its own (device.json, the main app's catalogue, host.log), a
// content server on loopback over a folder of package files, and the
// analytics events file. The engine runs on the manual clock (EngineTest).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/analytics/analytics_client.h"
#include "engine/android/android_bridge.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/io/settings.h"
#include "engine/io/zip_archive.h"
#include "engine/loop/frame_loop.h"
#include "host/host_message_routes.h"
#include "sim/content/content_server.h"
#include "sim/device/simulated_device.h"
#include "support/command_run.h"
#include "support/device_test.h"
#include "support/engine_test.h"

namespace skyloft::testing {

// One package record of a catalogue.
struct CatalogueRecord {
  CatalogueRecord(int id, std::string apkName, std::string packageName, int type = 0, std::string name = "",
                  std::optional<std::string> url = std::nullopt)
      : id(id), apkName(std::move(apkName)), packageName(std::move(packageName)), type(type), name(std::move(name)),
        url(std::move(url)) {}
  int id;
  std::string apkName;
  std::string packageName;
  int type;
  std::string name;  // empty: "Package <id>"
  std::optional<std::string> url;
};

// {"installDic": {"<kind>": {"<id>": {...}, ...}}} with the records in order.
inline std::string CatalogueText(const std::vector<std::pair<int, std::vector<CatalogueRecord>>>& kinds) {
  nlohmann::ordered_json dic = nlohmann::ordered_json::object();
  for (const auto& [kind, records] : kinds) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    for (const auto& r : records) {
      nlohmann::ordered_json rec = {{"type", r.type},
                                    {"id", r.id},
                                    {"name", r.name.empty() ? "Package " + std::to_string(r.id) : r.name},
                                    {"apkName", r.apkName},
                                    {"packageName", r.packageName},
                                    {"uid_md5", "0123abcd"}};
      if (r.url) rec["url"] = *r.url;
      entries[std::to_string(r.id)] = rec;
    }
    dic[std::to_string(kind)] = entries;
  }
  return nlohmann::ordered_json{{"installDic", dic}}.dump();
}


class InstallerWorld : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The app's own asset packages, as the build packs them (the canvas and
    // the panel templates).
    engine::Paths::SetStreamingAssetsPath(SKYLOFT_DEFAULT_ASSETS);
    engine::AnalyticsClient::ResetForTests();
    engine::Settings::Instance().Reset();
    HostMessageRoutes::ClearForTests();
    deviceDir = dataDir + "/device";
    serverRoot = MakeTempDir("skyloft-server");
    engine::fs::CreateDirectories(serverRoot + "/packages/environmentapks");
    engine::fs::CreateDirectories(serverRoot + "/assets/package_installer/dev");
  }

  void TearDown() override {
    engine::android::Player::SetCurrentActivity(nullptr);
    ResetEngine();
    HostMessageRoutes::ClearForTests();
    engine::AnalyticsClient::ResetForTests();
    engine::Settings::Instance().Reset();
    if (server) server->Stop();
    server.reset();
    RemoveTree(serverRoot);
    EngineTest::TearDown();
  }

  // Starts the content server over serverRoot and makes it the app's
  // content server; before anything reads the server's folders. `rate`:
  // bytes per second per transfer (0: as fast as possible).
  void StartServer(int64_t rate = 0) {
    sim::ContentServerOptions options;
    options.root = serverRoot;
    options.rate = rate;
    options.log = [this](const std::string& line) {
      std::lock_guard lock(requestsMu_);
      requests_.push_back(line);
    };
    server = std::make_unique<sim::ContentServer>(options);
    server->Start();
    engine::LaunchSettings::SetContentServer(server->BaseUrl());
  }

  // Writes device.json (and the catalogue when given) and makes the device
  // the app's host activity.
  void OpenDevice(nlohmann::ordered_json settings = nlohmann::ordered_json::object(),
                  const std::optional<std::string>& catalogue = std::nullopt) {
    engine::fs::CreateDirectories(deviceDir);
    if (catalogue) {
      engine::fs::WriteAllText(deviceDir + "/catalogue.json", *catalogue);
      settings["catalogue"] = "catalogue.json";
    }
    engine::fs::WriteAllText(deviceDir + "/device.json", settings.dump(2));
    device = sim::SimulatedDevice::Open(deviceDir);
    engine::android::Player::SetCurrentActivity(device);
  }

  // Opens the device folder again as it is now, as at the next start.
  void ReopenDevice() {
    device = sim::SimulatedDevice::Open(deviceDir);
    engine::android::Player::SetCurrentActivity(device);
  }

  // Replaces the catalogue the main app publishes.
  void SetCatalogue(const std::string& text) { engine::fs::WriteAllText(deviceDir + "/catalogue.json", text); }

  // A package file on the content server.
  void ServePackage(const std::string& apkName, const std::string& packageId, size_t padding = 0) {
    WritePackageFile(serverRoot + "/packages/environmentapks/" + apkName, packageId, "1.0", padding);
  }

  // The lines of host.log: operation names with their arguments.
  std::vector<std::string> HostLog() const {
    return skyloft::testing::ReadLines(deviceDir + "/host.log");
  }
  // The host.log lines that begin with `operation`.
  std::vector<std::string> HostCalls(const std::string& operation) const {
    std::vector<std::string> out;
    for (auto& line : HostLog()) {
      if (line == operation || line.rfind(operation + " ", 0) == 0) out.push_back(line);
    }
    return out;
  }

  // The events of analytics.jsonl, in order.
  std::vector<std::string> AnalyticsEvents() const {
    std::vector<std::string> events;
    const std::string file = dataDir + "/analytics.jsonl";
    if (!engine::fs::FileExists(file)) return events;
    std::string text = engine::fs::ReadAllText(file);
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      if (end > from) events.push_back(nlohmann::json::parse(text.substr(from, end - from)).at("event"));
      from = end + 1;
    }
    return events;
  }

  // Runs frames until `done` holds; transfers go on in real time on the
  // network thread, so the bound is wall time (and a frame count) rather
  // than frame-loop time. Returns whether `done` held.
  bool RunUntil(const std::function<bool()>& done, double wallSeconds = 20) {
    auto& loop = engine::FrameLoop::Main();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    for (int64_t i = 0; i < 50'000'000; ++i) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      loop.RunFrame();
    }
    return done();
  }

  // The requests the server has answered, one line each ("GET /path 200 ...").
  std::vector<std::string> ServerRequests() {
    std::lock_guard lock(requestsMu_);
    return requests_;
  }
  void ClearServerRequests() {
    std::lock_guard lock(requestsMu_);
    requests_.clear();
  }
  bool ServerWasAskedFor(const std::string& path) {
    for (auto& line : ServerRequests()) {
      if (line.find(" " + path + " ") != std::string::npos) return true;
    }
    return false;
  }

  // Frame-loop time now.
  static double Now() { return engine::FrameLoop::Main().Time(); }

  std::string deviceDir;
  std::string serverRoot;
  std::unique_ptr<sim::ContentServer> server;
  std::shared_ptr<sim::SimulatedDevice> device;

 private:
  std::mutex requestsMu_;
  std::vector<std::string> requests_;
};

}  // namespace skyloft::testing
