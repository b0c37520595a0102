#include "fleet/fleet_headset.h"

#include <chrono>
#include <exception>
#include <thread>

#include "adb/headset_snapshot.h"
#include "adb/install_result.h"
#include "adb/wireless_connection.h"
#include "engine/io/file_system.h"

namespace skyloft::fleet {

using Delivery = engine::process::BackgroundJobs::Delivery;

namespace {

// What a fleet run reads of a headset: its packages and its catalogue.
struct Reading {
  bool gone = false;
  std::string problem;
  std::vector<std::string> installed;
  std::optional<std::string> catalogue;
};

Reading ReadHeadset(const adb::AdbRunner& adb, const adb::AdbSettings& settings) {
  Reading r;
  adb::AdbResult list = adb.Shell({"pm", "list", "packages"}, settings.querySeconds);
  if (!list.ok) {
    r.gone = list.headsetGone;
    r.problem = list.problem;
    return r;
  }
  r.installed = adb::ParsePackageList(list.out);
  if (settings.localCatalogue) {
    if (engine::fs::FileExists(*settings.localCatalogue)) r.catalogue = engine::fs::ReadAllText(*settings.localCatalogue);
    return r;
  }
  adb::AdbResult cat = adb.ReadFile(settings.cataloguePath, settings.querySeconds);
  if (cat.headsetGone) {
    r.gone = true;
    r.problem = cat.problem;
  } else if (cat.ok) {
    // A missing file is no catalogue, not an error.
    r.catalogue = std::move(cat.out);
  }
  return r;
}

// Sleeps for `seconds` unless `stop` is set meanwhile; false when it was.
bool Rest(double seconds, const std::atomic<bool>& stop) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (stop.load()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !stop.load();
}

}  // namespace

FleetHeadset::FleetHeadset(adb::ConnectedHeadset listed, std::string adbPath, const FleetSettings& settings,
                           Calls calls)
    : listed_(std::move(listed)),
      adbPath_(std::move(adbPath)),
      settings_(settings),
      calls_(std::move(calls)),
      runner_(adbPath_, listed_.serial, stop_),
      worker_(std::make_unique<engine::process::BackgroundJobs>("headset " + listed_.serial)) {}

FleetHeadset::~FleetHeadset() {
  stop_->store(true);
  worker_.reset();
}

void FleetHeadset::Start() {
  if (listed_.state != "device") {
    problem_ = listed_.state == "unauthorized"
                   ? "unauthorized: put the headset on and allow USB debugging for this computer"
               : listed_.state == "not connected" ? "not connected (adb does not list it)"
                                                  : listed_.state + ": reconnect it";
    phase_ = Phase::Finished;
    Event(problem_);
    Changed();
    return;
  }
  Read();
}

void FleetHeadset::Read() {
  phase_ = Phase::Reading;
  std::weak_ptr<char> alive = alive_;
  worker_->Run([this, alive]() -> Delivery {
    Reading r;
    try {
      r = ReadHeadset(runner_, settings_.adb);
    } catch (const std::exception& e) {
      // A path the headset's shell may not read: the headset gets nothing.
      r.problem = e.what();
    }
    return [this, alive, r = std::move(r)] {
      if (alive.expired()) return;
      if (r.gone) {
        Reconnect(r.problem, [this](bool back) {
          if (back) {
            Read();
          } else {
            problem_ = stop_->load() ? "stopped" : kHeadsetGone;
            phase_ = Phase::Finished;
            Event(problem_);
            Changed();
          }
        });
        return;
      }
      HeadsetPlan plan = PlanHeadset(r.catalogue, r.installed, settings_.only, settings_.packageFolder);
      if (!r.problem.empty() && r.installed.empty()) plan.catalogueProblem = r.problem;
      if (!plan.catalogueProblem.empty()) {
        problem_ = plan.catalogueProblem;
        phase_ = Phase::Finished;
        Event(problem_);
        Changed();
        return;
      }
      alreadyInstalled_ = plan.there;
      phase_ = Phase::Working;
      Event(std::to_string(plan.toInstall.size()) + " to install, " + std::to_string(plan.there.size()) +
            " installed already");
      for (auto& p : plan.toInstall) {
        PackageOutcome o;
        o.package = p;
        if (!p.refusal.empty()) {
          o.state = PackageOutcome::State::Failed;
          o.reason = p.refusal;
          Event(p.Shown() + " failed: " + p.refusal);
        }
        packages_.push_back(std::move(o));
      }
      if (stopping_) FailRemaining("stopped");
      for (const auto& o : packages_) {
        if (o.state == PackageOutcome::State::Waiting && calls_.need) calls_.need(*this, o.package);
      }
      FinishIfDone();
      Changed();
    };
  });
}

void FleetHeadset::FileReady(const std::string& apkName, const std::string& path) {
  for (auto& o : packages_) {
    if (o.package.apkName == apkName && o.state == PackageOutcome::State::Waiting) {
      o.state = PackageOutcome::State::Ready;
      o.file = path;
    }
  }
  InstallNext();
  Changed();
}

void FleetHeadset::FileFailed(const std::string& apkName, const std::string& reason) {
  for (auto& o : packages_) {
    if (o.package.apkName == apkName && o.state == PackageOutcome::State::Waiting) {
      o.state = PackageOutcome::State::Failed;
      o.reason = reason == "stopped" ? reason : "download failed: " + reason;
      if (reason != "stopped") Event(o.package.Shown() + " " + o.reason);
    }
  }
  FinishIfDone();
  Changed();
}

void FleetHeadset::InstallNext() {
  if (installing_ || phase_ != Phase::Working) return;
  if (stopping_) {
    FailRemaining("stopped");
    FinishIfDone();
    return;
  }
  // In the catalogue's order, among the files that are there.
  for (size_t i = 0; i < packages_.size(); ++i) {
    PackageOutcome& o = packages_[i];
    if (o.state != PackageOutcome::State::Ready) continue;
    o.state = PackageOutcome::State::Installing;
    installing_ = true;
    Event("installing " + o.package.Shown());
    std::weak_ptr<char> alive = alive_;
    const std::string file = o.file;
    const double limit = settings_.adb.installSeconds;
    // The file is this computer's: it goes to adb as one argument and never
    // reaches the headset's shell.
    worker_->Run([this, alive, i, file, limit]() -> Delivery {
      adb::AdbResult r = runner_.Run({"install", "-r", file}, limit);
      const bool ok = adb::InstallSucceeded(r);
      const std::string reason = ok ? "" : adb::ExplainInstallProblem(adb::InstallProblem(r));
      const bool gone = !ok && r.headsetGone;
      return [this, alive, i, ok, gone, reason] {
        if (!alive.expired()) Installed(i, ok, gone, reason);
      };
    });
    Changed();
    return;
  }
  FinishIfDone();
}

void FleetHeadset::Installed(size_t index, bool ok, bool gone, const std::string& reason) {
  installing_ = false;
  PackageOutcome& o = packages_[index];
  if (ok) {
    o.state = PackageOutcome::State::Installed;
    Event("installed " + o.package.Shown());
  } else if (gone && !stop_->load()) {
    // Tried again once it is back.
    o.state = PackageOutcome::State::Ready;
    Reconnect(reason, [this](bool back) {
      if (back) {
        phase_ = Phase::Working;
        InstallNext();
      } else {
        phase_ = Phase::Working;
        const std::string reason = stop_->load() ? "stopped" : kHeadsetGone;
        FailRemaining(reason);
        Event(reason);
        FinishIfDone();
      }
      Changed();
    });
    Changed();
    return;
  } else {
    o.state = PackageOutcome::State::Failed;
    o.reason = stop_->load() ? "stopped" : reason;
    Event(o.package.Shown() + " failed: " + o.reason);
  }
  InstallNext();
  Changed();
}

void FleetHeadset::Reconnect(const std::string& why, std::function<void(bool back)> then) {
  phase_ = Phase::Reconnecting;
  const double seconds = settings_.reconnectSeconds;
  Event("does not answer (" + why + "); trying to reach it again for " + std::to_string(static_cast<int>(seconds)) +
        " s");
  std::weak_ptr<char> alive = alive_;
  const std::string serial = listed_.serial;
  const std::string adbPath = adbPath_;
  const double every = settings_.retrySeconds;
  const double limit = settings_.adb.querySeconds;
  auto stop = stop_;
  worker_->Run([alive, serial, adbPath, seconds, every, limit, stop, then = std::move(then), this]() -> Delivery {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool back = false;
    while (!back && !stop->load()) {
      // A headset over Wi-Fi that slept is connected again first.
      if (adb::IsNetworkSerial(serial)) adb::ConnectOverNetwork(adb::AdbRunner(adbPath, "", stop), serial, limit);
      try {
        for (const auto& h : adb::ListHeadsets(adbPath, limit)) back = back || (h.serial == serial && h.state == "device");
      } catch (const adb::HeadsetError&) {
      }
      if (back || std::chrono::steady_clock::now() >= deadline) break;
      const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
      if (!Rest(std::min(every, left), *stop)) break;
    }
    return [this, alive, back, then] {
      if (alive.expired()) return;
      if (back) Event("answers again");
      then(back);
    };
  });
  Changed();
}

void FleetHeadset::FailRemaining(const std::string& reason) {
  for (auto& o : packages_) {
    if (o.state == PackageOutcome::State::Waiting || o.state == PackageOutcome::State::Ready) {
      o.state = PackageOutcome::State::Failed;
      o.reason = reason;
    }
  }
}

void FleetHeadset::FinishIfDone() {
  if (phase_ != Phase::Working || installing_) return;
  for (const auto& o : packages_) {
    if (o.state != PackageOutcome::State::Installed && o.state != PackageOutcome::State::Failed) return;
  }
  phase_ = Phase::Finished;
  Changed();
}

void FleetHeadset::StopTaking() {
  stopping_ = true;
  // A headset being tried again has nothing under way: it stops trying.
  if (phase_ == Phase::Reconnecting) stop_->store(true);
  if (phase_ == Phase::Working && !installing_) {
    FailRemaining("stopped");
    FinishIfDone();
  }
}

void FleetHeadset::StopNow() {
  StopTaking();
  // The adb under way is ended, and a reconnect stops trying.
  stop_->store(true);
}

int FleetHeadset::InstalledCount() const {
  int n = 0;
  for (const auto& o : packages_) n += o.state == PackageOutcome::State::Installed;
  return n;
}

bool FleetHeadset::Complete() const {
  if (!problem_.empty() || phase_ != Phase::Finished) return false;
  for (const auto& o : packages_) {
    if (o.state != PackageOutcome::State::Installed) return false;
  }
  return true;
}

const PackageOutcome* FleetHeadset::Current() const {
  for (const auto& o : packages_) {
    if (o.state == PackageOutcome::State::Installing) return &o;
  }
  for (const auto& o : packages_) {
    if (o.state == PackageOutcome::State::Ready || o.state == PackageOutcome::State::Waiting) return &o;
  }
  return nullptr;
}

}  // namespace skyloft::fleet
