#include "fleet/fleet_run.h"

#include <algorithm>
#include <future>

#include "adb/connected_headsets.h"
#include "adb/wireless_connection.h"
#include "core/mono_mgr.h"

namespace skyloft::fleet {

FleetRun::FleetRun(FleetSettings settings, EventSink events)
    : settings_(std::move(settings)),
      events_(std::move(events)),
      cache_(settings_.cacheDir, settings_.jobs, settings_.offline) {}

FleetRun::~FleetRun() {
  // The headsets' workers end before the cache and the settings they read.
  headsets_.clear();
}

std::vector<adb::ConnectedHeadset> FleetRun::FindHeadsets(const std::string& adbPath) const {
  const double limit = settings_.adb.querySeconds;
  std::vector<adb::ConnectedHeadset> listed = adb::ListHeadsets(adbPath, limit);
  if (settings_.serials.empty()) {
    if (listed.empty()) {
      throw adb::HeadsetError(
          "no headset is connected: plug them in with USB debugging on (or connect them over Wi-Fi with "
          "\"devices --connect HOST:PORT\"), accept this computer on each, and check with \"adb devices\"");
    }
    return listed;
  }
  auto find = [&](const std::string& serial) -> const adb::ConnectedHeadset* {
    for (const auto& h : listed) {
      if (h.serial == serial) return &h;
    }
    return nullptr;
  };
  // A headset named by its Wi-Fi address is connected first.
  bool connected = false;
  for (const auto& serial : settings_.serials) {
    const auto* h = find(serial);
    if (adb::IsNetworkSerial(serial) && (!h || h->state != "device")) {
      connected = adb::ConnectOverNetwork(adb::AdbRunner(adbPath, ""), serial, limit).ok || connected;
    }
  }
  if (connected) listed = adb::ListHeadsets(adbPath, limit);
  std::vector<adb::ConnectedHeadset> chosen;
  for (const auto& serial : settings_.serials) {
    if (const auto* h = find(serial)) {
      chosen.push_back(*h);
    } else {
      chosen.push_back({serial, "not connected", "", adb::ConnectionOf(serial)});
    }
  }
  return chosen;
}

void FleetRun::Start() {
  const std::string adbPath = adb::LocateAdb(settings_.adb.adbProgram);
  // adb runs on a thread of its own, as everywhere in the app.
  auto listed = std::async(std::launch::async, [&] { return FindHeadsets(adbPath); }).get();
  MyFramework::MonoMgr::Instance();
  FleetHeadset::Calls calls;
  calls.event = [this](const std::string& serial, const std::string& text) {
    if (events_) events_(serial + ": " + text);
  };
  calls.need = [this](FleetHeadset& headset, const FleetPackage& package) { Need(headset, package); };
  calls.changed = [this] { ++changes_; };
  for (auto& h : listed) {
    headsets_.push_back(std::make_unique<FleetHeadset>(std::move(h), adbPath, settings_, calls));
  }
  if (events_) {
    events_(std::to_string(headsets_.size()) + " headset" + (headsets_.size() == 1 ? "" : "s") + ", packages from " +
            (settings_.offline ? "the cache " + cache_.Dir() + " only" : settings_.packageFolder) +
            ", cache " + cache_.Dir());
  }
  for (auto& h : headsets_) h->Start();
}

void FleetRun::Need(FleetHeadset& headset, const FleetPackage& package) {
  const bool first = std::find(asked_.begin(), asked_.end(), package.apkName) == asked_.end();
  if (first) asked_.push_back(package.apkName);
  std::weak_ptr<char> alive = alive_;
  FleetHeadset* h = &headset;
  const std::string name = package.apkName;
  cache_.Fetch(package, [this, alive, h, name, first](const PackageCache::Answer& answer) {
    if (alive.expired()) return;
    if (first && events_) {
      if (answer.ok) {
        events_(name + (answer.reused ? ": from the cache" : ": downloaded"));
      } else if (answer.error != "stopped") {
        events_(name + ": download failed: " + answer.error);
      }
    }
    if (answer.ok) {
      h->FileReady(name, answer.path);
    } else {
      h->FileFailed(name, answer.error);
    }
    ++changes_;
  });
}

void FleetRun::Interrupt() {
  ++interrupts_;
  if (interrupts_ == 1) {
    if (events_) events_("Ctrl-C: downloads stopped; the installs under way finish (Ctrl-C again ends them)");
    cache_.StopAll();
    for (auto& h : headsets_) h->StopTaking();
  } else {
    if (events_ && interrupts_ == 2) events_("Ctrl-C again: the installs under way are ended");
    for (auto& h : headsets_) h->StopNow();
  }
  ++changes_;
}

bool FleetRun::Finished() const {
  if (!cache_.Idle()) return false;
  return std::all_of(headsets_.begin(), headsets_.end(), [](const auto& h) { return h->Finished(); });
}

int FleetRun::ExitStatus() const {
  if (interrupts_ > 0) return 130;
  const bool all = std::all_of(headsets_.begin(), headsets_.end(), [](const auto& h) { return h->Complete(); });
  return all && !headsets_.empty() ? 0 : 1;
}

std::vector<int32_t> FleetRun::UnknownOnlyIds() const {
  std::vector<int32_t> unknown;
  for (int32_t id : settings_.only) {
    bool found = false;
    for (const auto& h : headsets_) {
      for (const auto& o : h->Packages()) found = found || o.package.id == id;
      for (const auto& p : h->AlreadyInstalled()) found = found || p.id == id;
    }
    if (!found) unknown.push_back(id);
  }
  return unknown;
}

}  // namespace skyloft::fleet
