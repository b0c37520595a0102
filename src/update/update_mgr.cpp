#include "update/update_mgr.h"

#include <memory>
#include <optional>

#include "core/cache_files.h"
#include "core/global_config.h"
#include "core/log_mgr.h"
#include "core/mono_mgr.h"
#include "core/string_dic.h"
#include "download/download_mgr.h"
#include "download/download_validator.h"
#include "engine/android/android_bridge.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/io/settings.h"
#include "engine/io/write_failures.h"
#include "engine/net/web_request.h"
#include "host/host_message_routes.h"
#include "host/java_msg_handler.h"
#include "installer/game_mgr.h"
#include "screens/update_panel.h"
#include "ui/ui_mgr.h"

namespace skyloft {

using MyFramework::EUILayer;
using MyFramework::UIMgr;

using MyFramework::LogMgr;

namespace {

constexpr const char* kCheckFailed = "The update check failed";

UpdatePanel* Panel() { return UIMgr::Instance().GetPanel<UpdatePanel>(); }

// The error frame, saying what failed and why.
void ShowError(const std::string& title, const std::string& detail) {
  if (UpdatePanel* panel = Panel()) panel->ShowError(title, detail);
}

// A request that failed: the server out of reach, or its answer refused.
void ShowRequestError(const engine::WebRequest& request, const std::string& title) {
  if (request.ResponseCode() == 0) {
    if (UpdatePanel* panel = Panel()) panel->ShowError();
  } else {
    ShowError(title, "The server answered " + request.Error() + ". Try again later.");
  }
}

// The validator file of a download goes with it.
void DeleteIfExists(const std::string& path) {
  try {
    if (engine::fs::FileExists(path)) engine::fs::DeleteFile(path);
    const std::string validator = MyFramework::ValidatorPath(path);
    if (engine::fs::FileExists(validator)) engine::fs::DeleteFile(validator);
  } catch (const std::exception& e) {
    engine::WriteFailures::Report(e.what());
  }
}

}  // namespace

UpdateMgr::UpdateMgr() {
  HostMessageRoutes::selfUpdateDone = [](const Text& result) { UpdateMgr::Instance().OnSelfUpdateDone(result); };
  HostMessageRoutes::selfUpdateLog = [](const Text& line) { UpdateMgr::Instance().OnHostLog(line); };
}

std::string UpdateMgr::UpdateBaseAddress() { return StringDic::Get(GlobalConfig::dev_enable ? 3 : 2).value_or(""); }

std::string UpdateMgr::InstallerFile() { return engine::Paths::PersistentDataPath() + "/installer.apk"; }

void UpdateMgr::Update() { MyFramework::MonoMgr::Instance()->StartCoroutine(Checkout()); }

engine::Routine UpdateMgr::Checkout() {
  DeleteIfExists(InstallerFile());
  LogMgr::LogGreen("checking update...");
  const std::string urlRoot = UpdateBaseAddress();
  const std::string versionUrl = urlRoot + "Version.json";
  auto requestVersion = engine::WebRequest::Get(versionUrl);
  co_yield requestVersion->Send();

  if (!requestVersion->Error().empty()) {
    LogMgr::Error(versionUrl + ": " + requestVersion->Error());
    ShowRequestError(*requestVersion, kCheckFailed);
    co_return;
  }
  // A reply that is no version document (a captive portal's page, a cut
  // file) fails the check as a failed request does: the user can retry.
  try {
    remoteVersion = Version::FromJson(requestVersion->Text());
  } catch (const std::exception& e) {
    LogMgr::Error(versionUrl + ": " + e.what());
    ShowError(kCheckFailed, std::string("The server's answer is no version: ") + e.what());
    co_return;
  }
  auto& settings = engine::Settings::Instance();
  if (settings.GetString(kVersionSetting, "") != remoteVersion.versionID && remoteVersion.forceUpdate) ClearCache();
  // None when the app's package is not installed on the device it reads the
  // version from: nothing can be "the latest" then, and the update is offered.
  const std::optional<std::string> ownVersion = engine::android::Player::AppVersion();
  const std::string appVersion = ownVersion.value_or("");
  settings.SetString(kVersionSetting, appVersion);
  // A data folder that cannot be written costs the stored version, not the run.
  try {
    settings.Save();
  } catch (const std::exception& e) {
    engine::WriteFailures::Report(e.what());
  }
  // A device that does not answer has said nothing of its installer: no
  // update is offered from the missing answer, and the list (which says the
  // device is gone) opens.
  const bool unknown = !ownVersion && !engine::android::Player::DeviceReachable();
  LogMgr::Log("local version code:" + (ownVersion       ? appVersion
                                       : unknown        ? std::string("unknown (the device does not answer)")
                                                        : std::string("none (not installed)")));
  LogMgr::Log("remote version code:" + remoteVersion.versionID);
  if (unknown || (ownVersion && appVersion == remoteVersion.versionID)) {
    if (!unknown) LogMgr::LogGreen("already the latest version");
    UIMgr::Instance().Hide<UpdatePanel>();
    GameMgr::Instance().Start();
    co_return;
  }

  LogMgr::LogGreen("getting update content");
  const std::string notesUrl = urlRoot + "UpdateContent.txt";
  auto request = engine::WebRequest::Get(notesUrl);
  co_yield request->Send();
  if (request->Error().empty()) {
    if (UpdatePanel* panel = Panel()) {
      panel->UpdateContent(request->Text());
      if (remoteVersion.forceUpdate) panel->UpdateBtnCancel(false);
    }
  } else {
    LogMgr::Error(notesUrl + ": " + request->Error());
    ShowRequestError(*request, "The notes of the new version cannot be read");
  }
}

void UpdateMgr::SelfUpdate() {
  LogMgr::LogGreen("start updating");
  const std::string url = UpdateBaseAddress() +
                          (GlobalConfig::dev_enable ? "skyloft_installer_dev_" : "skyloft_installer_release_") +
                          remoteVersion.versionID + ".apk";
  const std::string savePath = InstallerFile();
  DeleteIfExists(savePath);
  // The panel open now gets the progress, as long as it lives.
  UpdatePanel* panel = Panel();
  std::weak_ptr<void> alive = panel ? panel->AliveToken() : std::weak_ptr<void>();
  MyFramework::DownloadMgr::StartDownload(
      url, savePath,
      [panel, alive](float progress) {
        if (panel && !alive.expired()) panel->UpdateProgress(progress);
      },
      [url](const std::string& error) {
        LogMgr::Error(url + ": " + error);
        ShowError("The new version cannot be downloaded", error);
      },
      nullptr, [this] { OnDownloadDone(); });
}

void UpdateMgr::OnDownloadDone() {
  failedInstalls_ = 0;
  LogMgr::Log("clear cache");
  ClearCache();
  LogMgr::Log("start installing");
  if (UpdatePanel* panel = Panel()) panel->SetInstallImageActive(true);
  installingSelf_ = true;
  hostReason_.reset();
  JavaMsgHandler::Instance()->CallJava("installSelf", {InstallerFile()});
}

void UpdateMgr::OnHostLog(const Text& line) {
  if (!installingSelf_ || !line || line->empty()) return;
  // The frame already says what failed; the host's name for it goes.
  const std::string prefix = "installSelf failed: ";
  hostReason_ = line->rfind(prefix, 0) == 0 && line->size() > prefix.size() ? line->substr(prefix.size()) : *line;
}

void UpdateMgr::ClearCache() {
  for (const auto& file : CacheFiles::CacheList()) DeleteIfExists(file);
}

void UpdateMgr::OnSelfUpdateDone(const Text& result) {
  if (result == "false") {
    if (++failedInstalls_ < kInstallAttempts) {
      hostReason_.reset();
      JavaMsgHandler::Instance()->CallJava("installSelf", {InstallerFile()});
      return;
    }
    // A build the host keeps refusing: stop asking, and let the user retry
    // the whole check from the error frame.
    failedInstalls_ = 0;
    LogMgr::Error("the new build was not installed after " + std::to_string(kInstallAttempts) +
                  " attempts: " + InstallerFile() + (hostReason_ ? " (" + *hostReason_ + ")" : ""));
    if (UpdatePanel* panel = Panel()) {
      panel->SetInstallImageActive(false);
      panel->ShowError("The new version would not install",
                       hostReason_ ? *hostReason_
                                   : "The headset refused it " + std::to_string(kInstallAttempts) + " times.");
    }
    hostReason_.reset();
    return;
  }
  // Installed: the host restarts the app. The installing picture stays until
  // then; hiding it would uncover the download frame and its last report.
  failedInstalls_ = 0;
  installingSelf_ = false;
  hostReason_.reset();
}

}  // namespace skyloft
