// The install queue, the automatic install loop, the host's result, Remove
// and the package files.
#include "core/log_mgr.h"
#include "core/task_mgr.h"
#include "engine/io/paths.h"
#include "host/java_msg_handler.h"
#include "installer/analyse_mgr.h"
#include "installer/analytics_event.h"
#include "installer/game_mgr.h"
#include "installer/install_mgr.h"
#include "installer/package_files.h"
#include "screens/install_panel.h"

namespace skyloft {

using MyFramework::LogMgr;

void InstallMgr::Install(int32_t id) {
  auto info = sceneDic.find(id);
  auto state = stateDic.find(id);
  if (info == sceneDic.end() || state == stateDic.end()) return;
  state->second.stateType = StateType::WaitForInstall;
  installQueue.push_back(info->second);
  RefreshRow(id);
}

engine::Routine InstallMgr::AutoInstall() {
  while (GameMgr::Instance().running) {
    if (installQueue.empty() && !isInstalling) {
      if (InstallPanel* panel = OpenPanel()) {
        panel->SetInstallImageActive(false);
        panel->SetBtnTurnActive(true);
      }
    } else if (!installQueue.empty() && !isInstalling) {
      InfoForInstaller info = installQueue.front();
      installQueue.pop_front();
      const int32_t id = info.id;
      if (!sceneDic.contains(id)) {
        // Removed from the list after it was queued: not handed to the host.
        LogMgr::Log("removed package " + std::to_string(id) + " is not installed");
      } else {
        curInstallingScene = info;
        if (auto state = stateDic.find(id); state != stateDic.end()) state->second.stateType = StateType::Installing;
        RefreshRow(id);
        if (InstallPanel* panel = OpenPanel()) {
          panel->SetInstallImageActive(true);
          panel->SetBtnTurnActive(false);
        }
        InstallInternal(id);
      }
    }
    co_yield engine::NextFrame{};
  }
}

void InstallMgr::InstallInternal(int32_t id) {
  auto info = sceneDic.find(id);
  if (info == sceneDic.end()) return;
  // The file name comes from the catalogue: only a package file name is a
  // path. No such file was ever downloaded; the package fails to install at
  // once.
  if (!IsPackageFileName(info->second.apkName)) {
    LogMgr::Error("package " + std::to_string(id) + " has no package file name; not installed");
    // Nothing was handed to the host, so no result belongs to this package:
    // a stray one must not mark it installed.
    curInstallingScene.reset();
    FailInstall(id, "the catalogue gives it no package file name");
    return;
  }
  isInstalling = true;
  hostReason_.reset();
  JavaMsgHandler::Instance()->CallJava("installApk", {apkRoot + *info->second.apkName});
}

void InstallMgr::OnHostLog(const Text& line) {
  if (isInstalling && line && !line->empty()) hostReason_ = *line;
}

std::string InstallMgr::InstallErrorReason(int32_t id) const {
  auto it = installErrors_.find(id);
  return it == installErrors_.end() ? std::string() : it->second;
}

void InstallMgr::FailInstall(int32_t id, const std::string& reason) {
  installErrors_[id] = reason;
  LogMgr::Warning("package " + std::to_string(id) + " not installed" + (reason.empty() ? "" : ": " + reason));
  if (auto state = stateDic.find(id); state != stateDic.end()) state->second.stateType = StateType::InstallError;
  RefreshRow(id);
}

namespace {

// The host's log line without the name of the operation it reports on, as
// the row already says that the install failed.
std::string ReasonOf(const std::string& line) {
  for (const char* prefix : {"installApk failed: ", "installApk: "}) {
    if (line.rfind(prefix, 0) == 0 && line.size() > std::char_traits<char>::length(prefix)) {
      return line.substr(std::char_traits<char>::length(prefix));
    }
  }
  return line;
}

}  // namespace

void InstallMgr::OnInstallDone(const Text& result) {
  isInstalling = false;
  if (InstallPanel* panel = OpenPanel()) panel->SetBtnTurnActive(true);
  std::optional<std::string> hostReason = std::move(hostReason_);
  hostReason_.reset();
  if (!curInstallingScene) return;
  const InfoForInstaller& info = *curInstallingScene;
  const int32_t id = info.id;
  // A package removed from the list meanwhile has no state to set; its file
  // is cleaned up all the same.
  auto state = stateDic.find(id);
  if (result == "true") {
    installErrors_.erase(id);
    if (state != stateDic.end()) state->second.stateType = StateType::InstallDone;
    RefreshRow(id);
    // Only a package file name is deleted: never one of the app's own files.
    if (IsPackageFileName(info.apkName)) {
      const std::string file = apkRoot + *info.apkName;
      MyFramework::TaskMgr::DelayRun(2.0f, [file] { DeletePackageFile(file); });
    }
    Save();
    if (info.type == 0 || info.type == 1) {
      const std::string suffix = info.type == 0 ? ":" : ":m_";
      AnalyseMgr::Instance().InvokeEvent(AnalyticsEvent::Installer_Install_Success + suffix + std::to_string(id));
    }
  } else {
    // Whatever is not "true" did not install: the row must not stay on
    // "Installing". The host's own words say best why; an answer that is
    // neither word is named.
    std::string reason;
    if (hostReason) {
      reason = ReasonOf(*hostReason);
    } else if (!result) {
      reason = "the headset gave no result";
    } else if (*result != "false") {
      reason = "the headset answered \"" + *result + "\"";
    }
    FailInstall(id, reason);
  }
}

void InstallMgr::Remove(int32_t id) {
  if (auto record = sceneDic.find(id); record != sceneDic.end()) {
    // The list holds places in sceneDic: the record's place leaves it, and
    // the places after it move down by one.
    const auto place = static_cast<uint32_t>(record - sceneDic.begin());
    std::erase(listScenes_, place);
    for (uint32_t& at : listScenes_)
      if (at > place) --at;
    sceneDic.erase(record);
    stateDic.erase(id);
    RebuildIndexMap();
  }
  Save();
  if (InstallPanel* panel = OpenPanel()) panel->UpdateList();
}

void InstallMgr::ClearApkCache() { DeletePackageFiles(engine::Paths::PersistentDataPath()); }

}  // namespace skyloft
