// The self-update: before the installer starts, asks the content server
// whether a newer build of the installer exists, and either lets the app
// start (GameMgr::Start) or offers the update on the update panel, downloads
// the new build and hands it to the host activity ("installSelf").
#pragma once

#include <optional>
#include <string>

#include "core/single_base.h"
#include "engine/loop/routine.h"
#include "update/version.h"

namespace skyloft {

class UpdateMgr : public MyFramework::SingleBase<UpdateMgr> {
 public:
  using Text = std::optional<std::string>;

  // Starts the check (Checkout) on the MonoMgr host. From start-up and from
  // the update panel's "BtnRetry".
  void Update();
  // The check: fetches "Version.json", compares its version with the app's
  // own, and starts the app or fetches the release notes.
  engine::Routine Checkout();
  // Downloads the new build into the persistent data folder and installs it.
  // From the update panel's "BtnUpdate".
  void SelfUpdate();
  // Deletes the installer's cache files that exist.
  void ClearCache();
  // The host's report on "installSelf": "false" installs again, up to
  // kInstallAttempts attempts in a row, then shows the error frame. Any other
  // result is an installed build: the installing picture stays up until the
  // host restarts the app.
  void OnSelfUpdateDone(const Text& result);
  // A log line of the host: while the new build installs, the reason the
  // error frame gives if it is refused.
  void OnHostLog(const Text& line);

  // The folder of the installer builds on the content server (release or
  // development, by GlobalConfig::dev_enable); ends with "/".
  static std::string UpdateBaseAddress();
  // Persistent data folder + "/installer.apk".
  static std::string InstallerFile();
  // The stored setting with the app's version name at the last check.
  static constexpr const char* kVersionSetting = "Version";

  // Installation attempts of one downloaded build before the error frame.
  static constexpr int kInstallAttempts = 3;

  // The version document of the last successful check.
  Version remoteVersion;

 private:
  friend class MyFramework::SingleBase<UpdateMgr>;
  UpdateMgr();
  void OnDownloadDone();

  // "false" reports in a row for the build downloaded last.
  int failedInstalls_ = 0;
  // From the first "installSelf" until it is installed.
  bool installingSelf_ = false;
  // The host's last log line since the last "installSelf".
  std::optional<std::string> hostReason_;
};

}  // namespace skyloft
