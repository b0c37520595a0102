// The real headset as the host activity, reached over adb. The app's
// operations map onto commands on the headset:
//
//   getInstalledApplications   pm list packages ("package:" stripped)
//   mainAppExists / sidequestExists   pm path ID
//   getSceneList               adb exec-out cat <catalogue path> (or a local file)
//   installApk / installSelf   adb install -r FILE, then OnInstallDone / OnSelfUpdateDone
//   turnToMainApp              monkey on the main app's launcher, then OnBackFromMainApp
//   turnToStore / turnToEnvList  am start -a <the configured intent>
//   turnToUnSources            am start -a android.settings.MANAGE_UNKNOWN_APP_SOURCES
//
// A headset named by a network address (HOST:PORT) is connected with
// `adb connect` when adb does not list it, at the start and while it is gone.
//
// No adb call runs on the main thread: the queries answer from the last
// reading of the headset (headset_snapshot.h), read again after every
// install, every return from the main app and every load of the app's list
// (and every few seconds while it is gone); the commands run on worker
// threads and their results come back as messages on a later frame. Installs
// have a worker of their own, so a long install does not hold up the rest.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adb/adb_runner.h"
#include "adb/adb_settings.h"
#include "adb/connected_headsets.h"
#include "adb/headset_snapshot.h"
#include "engine/android/host_activity.h"
#include "engine/process/background_jobs.h"

namespace skyloft::adb {

class AdbHeadset : public engine::android::HostActivity {
 public:
  static constexpr const char* kReceiverObject = "JavaMsgHandler";

  // Finds adb and the headset and reads it once. Throws HeadsetError with a
  // plain message when adb is missing, no headset (or several without a
  // serial) is connected, or the headset has not accepted this computer.
  // Blocks for the time adb takes (before the app's first frame), with the
  // work on a worker thread.
  static std::shared_ptr<AdbHeadset> Connect(AdbSettings settings);

  ~AdbHeadset() override;

  engine::android::HostValue Call(const std::string& operation, const std::vector<std::string>& args) override;
  // The files are the computer's: every permission is granted.
  bool HasPermission(const std::string& permission) override;
  void RequestPermission(const std::string& permission, std::function<void(bool)> answer) override;
  // The versionName of the installer's own package on the headset; none
  // when it is not installed there (never the desktop build's version).
  std::optional<std::string> PackageVersionName() const override;
  bool VersionNameIsDevices() const override { return true; }
  // False from a command or reading that found the headset gone until a
  // reading of it answers again. Every load of the app's list has the
  // headset read again in the background (so a list is at most one reading
  // behind), and while it is gone it is read every kRetrySeconds.
  bool DeviceReachable() const override { return !snapshot_.gone; }
  static constexpr double kRetrySeconds = 3.0;
  // A headset over Wi-Fi (its serial HOST:PORT) is connected again before
  // each of those readings: one that slept comes back without a hand.
  bool DeviceReconnects() const override { return overNetwork_; }

  // Runs after a successful "installSelf" has been answered (the desktop app
  // checks for an update again: nothing restarts it).
  void SetAfterSelfInstall(std::function<void()> then) { afterSelfInstall_ = std::move(then); }

  const std::string& Serial() const { return serial_; }
  const AdbSettings& Settings() const { return settings_; }
  const HeadsetSnapshot& Snapshot() const { return snapshot_; }
  // Commands given and not yet answered.
  int PendingWork() const { return queries_->Pending() + installs_->Pending(); }
  // Blocks until the running commands have ended (their answers then come
  // with the next frame); for tests, which wait for a real program.
  bool WaitForCommands(double seconds);

 private:
  AdbHeadset(AdbSettings settings, std::string adbPath, std::string serial, HeadsetSnapshot snapshot);

  engine::android::HostValue InstallApk(const std::string& path, bool self);
  engine::android::HostValue TurnToMainApp();
  engine::android::HostValue StartIntent(const char* what, const std::optional<std::string>& action);
  // Reads the headset again on the query worker; then runs `then`.
  void Refresh(std::function<void()> then = nullptr);
  // Reads the headset again in the background unless a reading is under
  // way; the next queries answer from it.
  void ReadAgain();
  void Apply(HeadsetSnapshot snapshot);
  // Notes a command's failure; says once that the headset is gone (or, with
  // `silenceIsGone`, does not answer within the time limit).
  void NoteResult(const AdbResult& result, bool silenceIsGone = true);
  void Send(const std::string& method, const std::string& argument);

  AdbSettings settings_;
  std::string serial_;
  std::string shownSerial_;  // as the log shows it: adb's text, escaped
  // Set when the host goes: the programs still running are stopped.
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  AdbRunner runner_;
  HeadsetSnapshot snapshot_;
  bool overNetwork_ = false;
  bool goneReported_ = false;
  bool retrying_ = false;
  double lastRetry_ = 0;
  int retryHook_ = -1;
  std::function<void()> afterSelfInstall_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::unique_ptr<engine::process::BackgroundJobs> queries_;
  std::unique_ptr<engine::process::BackgroundJobs> installs_;
};

}  // namespace skyloft::adb
