// One run of the fleet: every connected headset (or the ones named) brought
// up to its catalogue. Each package file is downloaded once into the cache
// for all headsets; installs run on all headsets at once, one at a time per
// headset. Runs on the frame loop (the downloads are the engine's), with no
// panel and no window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fleet/fleet_headset.h"
#include "fleet/fleet_settings.h"
#include "fleet/package_cache.h"

namespace skyloft::fleet {

class FleetRun {
 public:
  // One line of what happened ("SERIAL: installed Forest").
  using EventSink = std::function<void(const std::string& line)>;

  // Locks the cache; throws std::runtime_error when it cannot be used.
  FleetRun(FleetSettings settings, EventSink events);
  ~FleetRun();

  // Finds adb and the headsets and starts reading them. Blocks for the time
  // adb takes to list them (before the first frame). Throws
  // adb::HeadsetError with a plain message when adb is missing or no
  // headset is connected.
  void Start();
  // Ctrl-C: the first stops the downloads at once and lets the installs
  // under way finish; the second ends those too.
  void Interrupt();
  int Interrupts() const { return interrupts_; }

  bool Finished() const;
  // 0: every package reached every headset; 1: some did not; 130: stopped
  // by Ctrl-C.
  int ExitStatus() const;
  // Grows whenever something shown changed.
  uint64_t Changes() const { return changes_; }

  const std::vector<std::unique_ptr<FleetHeadset>>& Headsets() const { return headsets_; }
  const PackageCache& Cache() const { return cache_; }
  const FleetSettings& Settings() const { return settings_; }
  // --only ids that no headset's catalogue holds.
  std::vector<int32_t> UnknownOnlyIds() const;

 private:
  std::vector<adb::ConnectedHeadset> FindHeadsets(const std::string& adbPath) const;
  void Need(FleetHeadset& headset, const FleetPackage& package);

  FleetSettings settings_;
  EventSink events_;
  PackageCache cache_;
  std::vector<std::unique_ptr<FleetHeadset>> headsets_;
  std::vector<std::string> asked_;  // files asked for, once each
  int interrupts_ = 0;
  uint64_t changes_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace skyloft::fleet
