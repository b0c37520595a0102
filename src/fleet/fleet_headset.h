// One headset of a fleet run: read once (its installed packages and its
// catalogue), then its packages installed one at a time as their files
// arrive in the cache, on a worker thread of its own so that every headset
// installs at once. A headset that drops mid-run is tried again (connected
// again when it is on Wi-Fi) every few seconds for a while; after that its
// remaining packages fail with "the headset is gone". Everything but adb
// itself runs on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adb/adb_runner.h"
#include "adb/connected_headsets.h"
#include "engine/process/background_jobs.h"
#include "fleet/fleet_plan.h"
#include "fleet/fleet_settings.h"

namespace skyloft::fleet {

inline constexpr const char* kHeadsetGone = "the headset is gone";

struct PackageOutcome {
  enum class State { Waiting, Ready, Installing, Installed, Failed } state = State::Waiting;
  FleetPackage package;
  std::string file;    // the cache's file, once it is there
  std::string reason;  // why it failed
};

class FleetHeadset {
 public:
  enum class Phase { Reading, Working, Reconnecting, Finished };
  // What the headset tells the run: a line for the log, and its needs.
  struct Calls {
    std::function<void(const std::string& serial, const std::string& text)> event;
    // The headset needs a file: the run answers with FileReady or FileFailed.
    std::function<void(FleetHeadset& headset, const FleetPackage& package)> need;
    // Something changed (for the live table).
    std::function<void()> changed;
  };

  FleetHeadset(adb::ConnectedHeadset listed, std::string adbPath, const FleetSettings& settings, Calls calls);
  ~FleetHeadset();
  FleetHeadset(const FleetHeadset&) = delete;
  FleetHeadset& operator=(const FleetHeadset&) = delete;

  // Reads it; a headset that adb lists as unauthorized or offline finishes
  // at once with that state.
  void Start();
  void FileReady(const std::string& apkName, const std::string& path);
  void FileFailed(const std::string& apkName, const std::string& reason);
  // Ctrl-C: no install starts any more; the one under way finishes.
  void StopTaking();
  // A second Ctrl-C: the install under way is ended too.
  void StopNow();

  const adb::ConnectedHeadset& Listed() const { return listed_; }
  Phase CurrentPhase() const { return phase_; }
  bool Finished() const { return phase_ == Phase::Finished; }
  // Why the headset as a whole could not be served (unauthorized, offline,
  // no catalogue, gone while being read); empty when it could.
  const std::string& Problem() const { return problem_; }
  const std::vector<PackageOutcome>& Packages() const { return packages_; }
  const std::vector<FleetPackage>& AlreadyInstalled() const { return alreadyInstalled_; }
  int InstalledCount() const;
  // Every package it should have is on it.
  bool Complete() const;
  // The package it works on now (installing, else the first still waiting),
  // or null.
  const PackageOutcome* Current() const;

 private:
  void Read();
  void InstallNext();
  void Installed(size_t index, bool ok, bool gone, const std::string& reason);
  // Tries to reach it again for a while; then runs `then(back)`.
  void Reconnect(const std::string& why, std::function<void(bool back)> then);
  void FailRemaining(const std::string& reason);
  void FinishIfDone();
  void Event(const std::string& text) {
    if (calls_.event) calls_.event(listed_.serial, text);
  }
  void Changed() {
    if (calls_.changed) calls_.changed();
  }

  adb::ConnectedHeadset listed_;
  std::string adbPath_;
  const FleetSettings& settings_;
  Calls calls_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  adb::AdbRunner runner_;
  Phase phase_ = Phase::Reading;
  std::string problem_;
  std::vector<PackageOutcome> packages_;
  std::vector<FleetPackage> alreadyInstalled_;
  bool installing_ = false;
  bool stopping_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::unique_ptr<engine::process::BackgroundJobs> worker_;
};

}  // namespace skyloft::fleet
