#include "adb/adb_headset.h"

#include <chrono>
#include <future>
#include <thread>
#include <sstream>

#include "adb/android_package_name.h"
#include "adb/install_result.h"
#include "adb/wireless_connection.h"
#include "engine/android/android_bridge.h"
#include "engine/io/console.h"
#include "engine/io/escaped_text.h"
#include "engine/loop/frame_loop.h"

namespace skyloft::adb {

using engine::android::BridgeError;
using engine::android::HostValue;


// A headset over Wi-Fi that adb does not list as ready is connected first;
// adb then needs a moment before it lists it as ready.
static std::vector<ConnectedHeadset> ConnectFirst(const std::string& adbPath, const AdbSettings& settings,
                                                  std::vector<ConnectedHeadset> listed) {
  auto ready = [&](const std::vector<ConnectedHeadset>& headsets) {
    for (const auto& h : headsets) {
      if (h.serial == settings.serial && h.state == "device") return true;
    }
    return false;
  };
  if (ready(listed)) return listed;
  WirelessResult c = ConnectOverNetwork(AdbRunner(adbPath, ""), settings.serial, settings.querySeconds);
  if (!c.ok) {
    throw HeadsetError("cannot connect to the headset " + settings.serial + " over Wi-Fi: " + c.message +
                       " (wake the headset up, check that it is on this computer's network with adb over Wi-Fi "
                       "on, and try again)");
  }
  for (int i = 0; i < 10; ++i) {
    listed = ListHeadsets(adbPath, settings.querySeconds);
    if (ready(listed)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return listed;
}

// Throws HeadsetError at the first bad value. Connect calls it before any adb command, since these
// names later become arguments of shell commands on the headset. Unset optional names pass, and
// the catalogue path is checked only when the catalogue is not a local one.
static void CheckSettings(const AdbSettings& s) {
  auto name = [](const std::string& what, const std::string& value) {
    if (!IsPlainAndroidName(value)) throw HeadsetError(what + " \"" + value + "\" is not a plain Android name");
  };
  name("the main app's id", s.mainApp);
  name("the installer's id", s.installerApp);
  if (s.storeApp) name("the store app's id", *s.storeApp);
  if (s.storeIntent) name("the store's intent", *s.storeIntent);
  if (s.envListIntent) name("the environment list's intent", *s.envListIntent);
  if (!s.localCatalogue && !IsPlainDevicePath(s.cataloguePath)) {
    throw HeadsetError("the catalogue path \"" + s.cataloguePath + "\" is not a plain path on the headset");
  }
}

std::shared_ptr<AdbHeadset> AdbHeadset::Connect(AdbSettings settings) {
  CheckSettings(settings);
  const std::string adbPath = LocateAdb(settings.adbProgram);
  // The start-up check waits here (no frame has run yet); adb itself runs on
  // a thread of its own.
  auto found = std::async(std::launch::async, [&] {
    std::vector<ConnectedHeadset> listed = ListHeadsets(adbPath, settings.querySeconds);
    if (IsNetworkSerial(settings.serial)) listed = ConnectFirst(adbPath, settings, std::move(listed));
    ConnectedHeadset headset = ChooseHeadset(listed, settings.serial);
    AdbRunner runner(adbPath, headset.serial);
    return std::pair{headset, ReadSnapshot(runner, settings, settings.startQuerySeconds)};
  });
  auto [headset, snapshot] = found.get();
  if (snapshot.gone) {
    const std::string why = snapshot.problems.empty() ? std::string("no reason given") : snapshot.problems.front();
    if (snapshot.noAnswer) {
      throw HeadsetError("the headset " + engine::EscapeControls(headset.serial) + " does not answer: " + why +
                         "; reconnect it (or restart adb with \"adb kill-server\") and try again");
    }
    throw HeadsetError("the headset " + engine::EscapeControls(headset.serial) + " stopped answering: " + why);
  }
  return std::shared_ptr<AdbHeadset>(new AdbHeadset(std::move(settings), adbPath, headset.serial, std::move(snapshot)));
}

AdbHeadset::AdbHeadset(AdbSettings settings, std::string adbPath, std::string serial, HeadsetSnapshot snapshot)
    : settings_(std::move(settings)),
      serial_(serial),
      shownSerial_(engine::EscapeControls(serial)),
      runner_(std::move(adbPath), std::move(serial), stop_),
      snapshot_(std::move(snapshot)),
      overNetwork_(IsNetworkSerial(serial_)),
      queries_(std::make_unique<engine::process::BackgroundJobs>("headset")),
      installs_(std::make_unique<engine::process::BackgroundJobs>("headset installs")) {
  for (const auto& p : snapshot_.problems) engine::Console::Warning("headset: " + p);
  retryHook_ = engine::FrameLoop::Main().AddHook(engine::FramePhase::Late, [this] {
    if (snapshot_.gone && engine::FrameLoop::Main().Time() - lastRetry_ >= kRetrySeconds) ReadAgain();
  });
}

AdbHeadset::~AdbHeadset() {
  // Stops the programs still running (a hung install does not keep the
  // app from quitting).
  stop_->store(true);
  // The hook goes first so that it cannot queue another reading. The queues are then released
  // while runner_ and settings_, which their jobs reach through this, still exist.
  engine::FrameLoop::Main().RemoveHook(retryHook_);
  installs_.reset();
  queries_.reset();
}

bool AdbHeadset::WaitForCommands(double seconds) {
  // An install's delivery can queue a refresh, so queries are waited for after installs; the last
  // wait covers installs queued in the meantime. Each wait gets the full limit, so 10 seconds may
  // become 30 in total. The first wait to fail ends the chain with false.
  return installs_->WaitUntilRan(seconds) && queries_->WaitUntilRan(seconds) && installs_->WaitUntilRan(seconds);
}

HostValue AdbHeadset::Call(const std::string& operation, const std::vector<std::string>& args) {
  auto expect = [&](size_t n) {
    if (args.size() != n) {
      throw BridgeError("host operation \"" + operation + "\" takes " + std::to_string(n) +
                        " text argument(s), not " + std::to_string(args.size()));
    }
  };
  if (operation == "onWexaCall") {
    expect(1);
    engine::Console::Info("headset " + shownSerial_ + ": the app says \"" + args[0] + "\"");
    return std::monostate{};
  }
  if (operation == "mainAppExists") {
    expect(0);
    return snapshot_.mainApp;
  }
  if (operation == "sidequestExists") {
    expect(0);
    return snapshot_.storeApp;
  }
  if (operation == "getInstalledApplications") {
    expect(0);
    return snapshot_.installed;
  }
  if (operation == "getSceneList") {
    expect(0);
    // The app loads its list: a headset unplugged or plugged in again since
    // the last reading shows at the next load.
    ReadAgain();
    return snapshot_.catalogue;
  }
  if (operation == "installApk" || operation == "installSelf") {
    expect(1);
    return InstallApk(args[0], operation == "installSelf");
  }
  if (operation == "turnToMainApp") {
    expect(0);
    return TurnToMainApp();
  }
  if (operation == "turnToStore") {
    expect(0);
    return StartIntent("the store", settings_.storeIntent);
  }
  if (operation == "turnToEnvList") {
    expect(0);
    return StartIntent("the environment list", settings_.envListIntent);
  }
  if (operation == "turnToUnSources") {
    expect(0);
    return StartIntent("the setting for unknown sources", std::string(AdbSettings::kUnknownSourcesAction));
  }
  throw BridgeError("the headset host has no operation \"" + operation + "\"");
}

bool AdbHeadset::HasPermission(const std::string&) { return true; }

void AdbHeadset::RequestPermission(const std::string&, std::function<void(bool)> answer) {
  // The answer is given inside the call, before RequestPermission returns; an empty callback is
  // allowed.
  if (answer) answer(true);
}

std::optional<std::string> AdbHeadset::PackageVersionName() const { return snapshot_.installerVersion; }

void AdbHeadset::Send(const std::string& method, const std::string& argument) {
  engine::android::SendMessage(kReceiverObject, method, argument);
}

void AdbHeadset::NoteResult(const AdbResult& result, bool silenceIsGone) {
  const bool silent = silenceIsGone && result.noAnswer;
  if (result.headsetGone || silent) {
    if (!goneReported_) {
      goneReported_ = true;
      engine::Console::Error("headset " + shownSerial_ + (silent ? " does not answer (" : " is gone (") + result.problem +
                             "); every operation fails until it is back");
    }
    snapshot_ = HeadsetSnapshot{};
    snapshot_.gone = true;
    snapshot_.noAnswer = silent;
  }
}

void AdbHeadset::Apply(HeadsetSnapshot snapshot) {
  if (snapshot.gone) {
    AdbResult gone;
    gone.headsetGone = !snapshot.noAnswer;
    gone.noAnswer = snapshot.noAnswer;
    gone.problem = snapshot.problems.empty() ? "no answer" : snapshot.problems.front();
    NoteResult(gone);
    return;
  }
  if (goneReported_) {
    goneReported_ = false;
    engine::Console::Info("headset " + shownSerial_ + " answers again");
  }
  for (const auto& p : snapshot.problems) engine::Console::Warning("headset: " + p);
  // A package list that could not be read says nothing of what is
  // installed: the last one read stands.
  if (snapshot.installedUnknown && !snapshot_.gone) snapshot.installed = std::move(snapshot_.installed);
  snapshot_ = std::move(snapshot);
}

// Reads a new snapshot in the background and then calls then, if set. It is called even when the
// headset turned out to be gone, but not when this object no longer exists.
void AdbHeadset::Refresh(std::function<void()> then) {
  std::weak_ptr<char> alive = alive_;
  queries_->Run([this, alive, then = std::move(then)]() -> engine::process::BackgroundJobs::Delivery {
    HeadsetSnapshot s = ReadSnapshot(runner_, settings_);
    return [this, alive, then, s = std::move(s)]() mutable {
      if (alive.expired()) return;
      Apply(std::move(s));
      if (then) then();
    };
  });
}

void AdbHeadset::ReadAgain() {
  lastRetry_ = engine::FrameLoop::Main().Time();
  if (retrying_) return;
  retrying_ = true;
  std::weak_ptr<char> alive = alive_;
  const bool reconnect = overNetwork_ && snapshot_.gone;
  queries_->Run([this, alive, reconnect]() -> engine::process::BackgroundJobs::Delivery {
    if (reconnect) ConnectOverNetwork(AdbRunner(runner_.Program(), ""), serial_, settings_.querySeconds);
    HeadsetSnapshot s = ReadSnapshot(runner_, settings_);
    return [this, alive, s = std::move(s)]() mutable {
      if (alive.expired()) return;
      retrying_ = false;
      // A reading that still finds it gone says nothing more (the loss
      // was logged once).
      if (!(s.gone && snapshot_.gone)) Apply(std::move(s));
    };
  });
}

HostValue AdbHeadset::InstallApk(const std::string& path, bool self) {
  std::weak_ptr<char> alive = alive_;
  const double limit = settings_.installSeconds;
  // The path is a file on this computer: it goes to adb as one argument and
  // never reaches the headset's shell.
  installs_->Run([this, alive, path, self, limit]() -> engine::process::BackgroundJobs::Delivery {
    AdbResult r = runner_.Run({"install", "-r", path}, limit);
    const bool ok = InstallSucceeded(r);
    // Known failures say what they mean first; the row that shows them is
    // narrow.
    std::string problem = ok ? "" : ExplainInstallProblem(InstallProblem(r));
    std::optional<HeadsetSnapshot> after;
    // The new version of the installer must be known before the app asks.
    if (ok && self) after = ReadSnapshot(runner_, settings_);
    return [this, alive, r, ok, problem, self, after = std::move(after)]() mutable {
      if (alive.expired()) return;
      // A long install that ran out of time says nothing of the headset's
      // other answers.
      NoteResult(r, false);
      const char* operation = self ? "installSelf" : "installApk";
      if (!ok) Send("JavaLog", std::string(operation) + " failed: " + problem);
      if (self) {
        if (after) Apply(std::move(*after));
        Send("OnSelfUpdateDone", ok ? "true" : "false");
        if (ok && afterSelfInstall_) {
          auto then = afterSelfInstall_;
          // After the message above has been handled.
          engine::FrameLoop::Main().Post([alive, then] {
            if (!alive.expired()) engine::FrameLoop::Main().Post(then);
          });
        }
      } else {
        Send("OnInstallDone", ok ? "true" : "false");
        // The installed list changes with every install.
        if (ok) Refresh();
      }
    };
  });
  return std::monostate{};
}

HostValue AdbHeadset::TurnToMainApp() {
  std::weak_ptr<char> alive = alive_;
  const std::string app = settings_.mainApp;
  const double limit = settings_.querySeconds;
  queries_->Run([this, alive, app, limit]() -> engine::process::BackgroundJobs::Delivery {
    AdbResult r = runner_.Shell({"monkey", "-p", app, "-c", "android.intent.category.LAUNCHER", "1"}, limit);
    // monkey exits 0 also when it found nothing to start; it says so.
    bool started = r.ok && r.out.find("No activities found") == std::string::npos &&
                   r.out.find("monkey aborted") == std::string::npos;
    HeadsetSnapshot s = ReadSnapshot(runner_, settings_);
    return [this, alive, r, started, s = std::move(s)]() mutable {
      if (alive.expired()) return;
      NoteResult(r);
      if (!started) Send("JavaLog", "turnToMainApp failed: " + (r.ok ? "the main app has no launcher activity" : r.problem));
      // Applied before the message, so the app finds the new snapshot when it reacts. The message
      // is sent even if the launch failed.
      Apply(std::move(s));
      // The desktop app stays in front: the "return" is the launch having
      // been carried out, and the list loads again.
      Send("OnBackFromMainApp", "");
    };
  });
  return std::monostate{};
}

HostValue AdbHeadset::StartIntent(const char* what, const std::optional<std::string>& action) {
  // An unset intent is a permitted setting: it gives a warning in the console, and the app gets
  // neither an exception nor a message.
  if (!action) {
    engine::Console::Warning(std::string("headset: no intent is set for ") + what + "; nothing is opened");
    return std::monostate{};
  }
  std::weak_ptr<char> alive = alive_;
  // Copied into a string because the job outlives this call and must not rely on the caller's
  // pointer.
  const std::string name = what;
  const std::string act = *action;
  const double limit = settings_.querySeconds;
  queries_->Run([this, alive, name, act, limit]() -> engine::process::BackgroundJobs::Delivery {
    AdbResult r = runner_.Shell({"am", "start", "-a", act}, limit);
    // am can print "Error:" and still exit with 0, so the output is searched too; in that case the
    // output itself becomes the reason sent. Success sends nothing.
    const bool failed = !r.ok || r.out.find("Error:") != std::string::npos;
    return [this, alive, r, failed, name] {
      if (alive.expired()) return;
      NoteResult(r);
      if (failed) Send("JavaLog", "cannot open " + name + ": " + (r.ok ? r.out : r.problem));
    };
  });
  return std::monostate{};
}

}  // namespace skyloft::adb
