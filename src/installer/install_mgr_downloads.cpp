// The download queue and its single slot, pause and continue.
#include <algorithm>
#include <memory>

#include "core/log_mgr.h"
#include "download/download_mgr.h"
#include "installer/analyse_mgr.h"
#include "installer/analytics_event.h"
#include "installer/install_mgr.h"
#include "installer/package_address.h"
#include "screens/install_panel.h"

namespace skyloft {

using MyFramework::LogMgr;

void InstallMgr::Download(int32_t id) {
  // Downloading, paused, queued or being installed: asking again must not
  // queue the package a second time.
  if (IsUnderWay(id)) return;
  auto info = sceneDic.find(id);
  auto state = stateDic.find(id);
  if (info == sceneDic.end() || state == stateDic.end()) return;
  downloadQueue.push_back(info->second);
  state->second.stateType = StateType::WaitForDownload;
  RefreshRow(id);
  DownloadInternal();
}

void InstallMgr::DownloadInternal() {
  InstallPanel* panel = OpenPanel();
  if (panel) panel->SetBtnTurnActive(false);
  while (curDownloadCount < maxDownloadCount && !downloadQueue.empty()) {
    InfoForInstaller info = downloadQueue.front();
    downloadQueue.pop_front();
    const int32_t id = info.id;
    if (!sceneDic.contains(id)) {
      // Removed from the list while it waited: not downloaded.
      LogMgr::Log("removed package " + std::to_string(id) + " is not downloaded");
      continue;
    }
    // The file name comes from the catalogue: only a package file name may
    // become a path in apkRoot. Such a package fails at once, and the slot
    // serves the next one.
    if (!IsPackageFileName(info.apkName)) {
      FailDownload(info, PackageFileNameProblem(info.apkName));
      continue;
    }
    const std::string url = PackageAddress(remoteUrl, info);
    const std::string savePath = apkRoot + *info.apkName;
    // The handlers know their task: once a reload has stopped it, its last
    // report is dropped.
    auto self = std::make_shared<std::weak_ptr<MyFramework::DownloadTask>>();
    auto task = MyFramework::DownloadMgr::CreateDownloadTask(
        url, savePath,
        [this, id, self](float progress) {
          if (IsCurrentTask(id, *self)) HandleProgress(id, progress);
        },
        [this, id, url, self](const std::string& error) {
          if (IsCurrentTask(id, *self)) OnDownloadError(id, url, error);
        },
        [this, id, self] {
          if (IsCurrentTask(id, *self)) OnDownloadPause(id);
        },
        [this, info, url, self] {
          if (!IsCurrentTask(info.id, *self)) return;
          // The task makes an empty file of a server file of 0 bytes; no
          // package is empty, so that is a failed download here.
          if (auto task = self->lock(); task && task->ContentLength() == 0) {
            OnDownloadError(info.id, url, "the server says " + *info.apkName + " is empty");
            return;
          }
          OnDownloadDone(info);
        });
    task->refuseWebPages = true;
    *self = task;
    if (auto state = stateDic.find(id); state != stateDic.end()) state->second.stateType = StateType::Downloading;
    RefreshRow(id);
    ++curDownloadCount;
    task->Start();
    downloadTaskDic[id] = task;
    return;
  }
}

void InstallMgr::FailDownload(const InfoForInstaller& info, const std::string& error) {
  LogMgr::Error("download error : " + error);
  if (auto state = stateDic.find(info.id); state != stateDic.end()) {
    state->second.downloadingProgress = 0;
    state->second.downloadErrorMsg = error;
    state->second.stateType = StateType::DownloadError;
  }
  RefreshRow(info.id);
}

void InstallMgr::HandleProgress(int32_t id, float progress) {
  // A package removed from the list while it downloads has no state left.
  if (auto state = stateDic.find(id); state != stateDic.end()) state->second.downloadingProgress = progress;
  RefreshRow(id);
}

void InstallMgr::OnDownloadError(int32_t id, const std::string& url, const std::string& error) {
  LogMgr::Log("download error : " + url);
  downloadTaskDic.erase(id);
  if (auto state = stateDic.find(id); state != stateDic.end()) {
    state->second.downloadingProgress = 0;
    state->second.downloadErrorMsg = error;
    state->second.stateType = StateType::DownloadError;
  }
  RefreshRow(id);
  --curDownloadCount;
  // The slot is free again: the next queued package starts, as after a
  // completed download.
  DownloadInternal();
}

void InstallMgr::OnDownloadPause(int32_t id) {
  if (auto state = stateDic.find(id); state != stateDic.end()) state->second.stateType = StateType::DownloadPausing;
  RefreshRow(id);
}

void InstallMgr::OnDownloadDone(const InfoForInstaller& info) {
  const int32_t id = info.id;
  downloadTaskDic.erase(id);
  auto state = stateDic.find(id);
  if (state != stateDic.end()) {
    state->second.stateType = StateType::DownloadDone;
    state->second.downloadingProgress = 1;
    state->second.downloadErrorMsg = "";
  }
  RefreshRow(id);
  --curDownloadCount;
  if (sceneDic.contains(id) && state != stateDic.end()) {
    Install(id);
  } else {
    // Removed from the list while it downloaded: it is not brought back into
    // the install queue; its file goes with the others at quit.
    LogMgr::Log("download of removed package " + std::to_string(id) + " done; not installed");
  }
  DownloadInternal();
  AnalyseMgr::Instance().InvokeEvent(AnalyticsEvent::Installer_Download_Success + ":" + std::to_string(id));
}

bool InstallMgr::IsCurrentTask(int32_t id, const std::weak_ptr<MyFramework::DownloadTask>& task) const {
  auto it = downloadTaskDic.find(id);
  return it != downloadTaskDic.end() && it->second == task.lock();
}

bool InstallMgr::DropUnlisted(int32_t id) {
  auto listed = [id](const InfoForInstaller& info) { return info.id == id; };
  std::erase_if(downloadQueue, listed);
  std::erase_if(installQueue, listed);
  auto it = downloadTaskDic.find(id);
  if (it == downloadTaskDic.end()) return false;
  // The run ends at its next poll; its reports are no longer the package's.
  it->second->paused = true;
  downloadTaskDic.erase(it);
  --curDownloadCount;
  LogMgr::Log("package " + std::to_string(id) + " is no longer listed; its download stops");
  return true;
}

void InstallMgr::DownloadAll() {
  // The ids first: a Download may not change the list, but keep the walk safe.
  std::vector<int32_t> ids;
  ids.reserve(listScenes_.size());
  for (const auto& info : ListScenes()) ids.push_back(info.id);
  for (const int32_t id : ids) {
    auto state = stateDic.find(id);
    if (state == stateDic.end()) continue;
    switch (state->second.stateType) {
      case StateType::None:
      case StateType::DownloadError:
        Download(id);
        break;
      case StateType::DownloadPausing:
        Continue(id);
        break;
      default:
        break;
    }
  }
}

void InstallMgr::Pause(int32_t id) {
  auto it = downloadTaskDic.find(id);
  if (it == downloadTaskDic.end()) return;
  it->second->paused = true;
  pausedByApp_.erase(id);
}

void InstallMgr::PauseAll() {
  for (auto& [id, task] : downloadTaskDic) task->paused = true;
  pausedByApp_.clear();
}

void InstallMgr::PauseForApp() {
  for (auto& [id, task] : downloadTaskDic) {
    if (task->paused) continue;
    task->paused = true;
    pausedByApp_.insert(id);
  }
}

void InstallMgr::ContinueAfterApp() {
  const std::set<int32_t> ids = std::move(pausedByApp_);
  pausedByApp_.clear();
  for (int32_t id : ids) {
    auto it = downloadTaskDic.find(id);
    if (it != downloadTaskDic.end() && it->second->paused) Continue(id);
  }
}

void InstallMgr::Continue(int32_t id) {
  pausedByApp_.erase(id);
  auto it = downloadTaskDic.find(id);
  if (it == downloadTaskDic.end()) return;
  auto task = it->second;
  if (auto state = stateDic.find(id); state != stateDic.end()) state->second.stateType = StateType::Downloading;
  RefreshRow(id);
  task->paused = false;
  // A run that has not yet seen its pause flag simply goes on (Start does
  // not begin a second run over the same file).
  task->Start();
}

void InstallMgr::ContinueAll() {
  std::vector<int32_t> paused;
  for (auto& [id, task] : downloadTaskDic) {
    if (task->paused) paused.push_back(id);
  }
  for (int32_t id : paused) Continue(id);
}

void InstallMgr::Cancel(int32_t) {}
void InstallMgr::CancelAll() {}

}  // namespace skyloft
