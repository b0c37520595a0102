// Where the bridge hands the host's result messages on: the installer takes
// "OnInstallDone" and "OnBackFromMainApp", the self-update "OnSelfUpdateDone".
// Each manager sets its route when it is made; a message that arrives while
// its route is unset is logged as an error and dropped. The host's log lines
// ("JavaLog") are always logged, and also handed to the log routes that are
// set: the installer and the self-update read the reason of a failed install
// from them.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace skyloft {

struct HostMessageRoutes {
  using Route = std::function<void(const std::optional<std::string>& argument)>;
  static inline Route installDone;       // InstallMgr::OnInstallDone
  static inline Route selfUpdateDone;    // UpdateMgr::OnSelfUpdateDone
  static inline Route backFromMainApp;   // InstallMgr::OnBackFromMainApp
  static inline Route installLog;        // InstallMgr::OnHostLog
  static inline Route selfUpdateLog;     // UpdateMgr::OnHostLog

  static void ClearForTests() {
    installDone = nullptr;
    selfUpdateDone = nullptr;
    backFromMainApp = nullptr;
    installLog = nullptr;
    selfUpdateLog = nullptr;
  }
};

}  // namespace skyloft
