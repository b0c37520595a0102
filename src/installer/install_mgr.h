// The installer's whole state and the operations that move packages through
// their states: the records read from the main app's catalogue, one state per
// package, the download and install queues, and the user's choices not to see
// certain messages again. The operations live in one file per concern:
//   install_mgr.cpp            the records and states (constructor, lookups,
//                              row refreshes, the display order)
//   install_mgr_loading.cpp    Init, the catalogue load and merge, Save
//   install_mgr_downloads.cpp  the download queue with its single slot
//   install_mgr_installs.cpp   the install queue, its automatic loop, Remove,
//                              the package files
//   install_mgr_handoff.cpp    the way back into the main app
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/single_base.h"
#include "download/download_task.h"
#include "engine/loop/routine.h"
#include "installer/install_mgr_types.h"
#include "installer/installed_names.h"
#include "installer/scene_list.h"

namespace skyloft {

class InstallPanel;

class InstallMgr : public MyFramework::SingleBase<InstallMgr> {
 public:
  using Text = std::optional<std::string>;

  // --- loading (install_mgr_loading.cpp) ---
  // Once per run, from GameMgr::Start: asks whether the main app exists,
  // reads the "DontAgain" choices, loads the catalogue (now, or once the
  // storage permission is granted) and starts the automatic install loop.
  void Init();
  // One catalogue load: merges the stored files, the main app's catalogue and
  // the packages installed on the device into ListScenes, stateDic and
  // idIndexMap, then saves.
  void InitData();
  // Keeps the environment packages of `installed` (the host's list of the
  // packages installed) in localScenes, which it alone touches: a load runs
  // it on a worker.
  void KeepInstalledScenes(std::vector<std::string> installed);
  // Writes "SceneDic" and "StateDic" as read at the last load (nothing before
  // any load has run) and "DontAgain" when it holds a choice.
  void Save();

  // --- records and states (install_mgr.cpp) ---
  // The state of the package, or null when stateDic has none for its id.
  StateInfo* GetStateById(const InfoForInstaller& info);

  // The packages in display order: the records of sceneDic, not copies.
  SceneList ListScenes() const { return SceneList(sceneDic, listScenes_); }
  bool MainAppExists() const { return mainAppExists_; }
  void SetMainAppExists(bool v) { mainAppExists_ = v; }
  // Whether the device answered when the list last loaded (a device on a
  // cable may be gone; the panel says so).
  bool DeviceReachable() const { return deviceReachable_; }
  bool SidequestExists() const { return sidequestExists_; }
  void SetSidequestExists(bool v) { sidequestExists_ = v; }
  DontShowAgainMap& DontShowAgainDic() { return dontShowAgainDic_; }
  void SetDontShowAgainDic(DontShowAgainMap dic) { dontShowAgainDic_ = std::move(dic); }
  // The user asked not to see this kind of message again: kept, and stored
  // in "DontAgain" at once, as people often leave through the system before
  // the next save.
  void RememberDontShowAgain(MsgOpenType type);

  // --- downloads (install_mgr_downloads.cpp) ---
  void Download(int32_t id);
  void DownloadAll();
  void Pause(int32_t id);
  void PauseAll();
  void Continue(int32_t id);
  void ContinueAll();
  // The app loses the foreground: every download still running pauses, and
  // is remembered as paused by the app. Coming back continues only those: a
  // download the user paused (its row or "Pause all") stays paused.
  void PauseForApp();
  void ContinueAfterApp();
  // Nothing calls these; cancelling a download does nothing.
  void Cancel(int32_t index);
  void CancelAll();
  // Starts the next queued download when the slot is free.
  void DownloadInternal();

  // --- installs (install_mgr_installs.cpp) ---
  void Install(int32_t id);
  // The automatic install loop, run as a task by Init for the whole run.
  engine::Routine AutoInstall();
  void InstallInternal(int32_t id);
  // The host's result of the last "installApk": "true" is an installed
  // package; anything else (also none) a failed install, whose reason is the
  // host's last log line during the install, or else the unexpected answer.
  void OnInstallDone(const Text& result);
  // A log line of the host. During an install it is kept as the reason the
  // install may fail for.
  void OnHostLog(const Text& line);
  // Why the package's last install failed; empty when no reason came (the
  // row then shows its fixed text) or the package has not failed.
  std::string InstallErrorReason(int32_t id) const;
  void Remove(int32_t id);
  // Deletes every ".apk" file directly in the persistent data folder.
  void ClearApkCache();

  // --- hand-off (install_mgr_handoff.cpp) ---
  // The home button: into the main app, or, when it is missing, the message
  // that says so.
  void TurnToMainApp();
  // "Home, quit": the same, then the app's quit; without the main app only
  // the message, and the app stays.
  void TurnToMainApp_1();
  // The user is back from the main app: the catalogue is loaded again one
  // second later.
  void OnBackFromMainApp(const Text& result);

  // Whether a package file name may become a path in apkRoot: a plain file
  // name, not empty, not "." or "..", without "/", "\" or NUL.
  static bool IsPlainFileName(const Text& name);
  // Whether a package file name may be downloaded, handed to the host and
  // deleted after the install: a plain file name that ends in ".apk" (as the
  // quit sweep matches it) with a name before it, and not the installer's own
  // "installer.apk". Other names could overwrite and then delete the app's
  // own files in apkRoot.
  static bool IsPackageFileName(const Text& name);
  // Why a name is not a package file name, for the download error.
  static std::string PackageFileNameProblem(const Text& name);

  // The fields, in the order of the package model. sceneListMainApp is
  // empty after a load: the load moves the catalogue's records into sceneDic.
  std::vector<InfoForInstaller> sceneListMainApp;
  // As read from "SceneDic" and "StateDic" at the last load; none before the
  // first load.
  std::optional<StoredSceneMap> localSceneDic;
  SceneMap sceneDic;
  std::optional<StoredStateMap> localStateDic;
  StateMap stateDic;
  IdIndexMap idIndexMap;
  // The installed packages whose id contains "com.environment".
  InstalledNames localScenes;
  std::map<int32_t, MyFramework::DownloadTaskPtr> downloadTaskDic;
  std::deque<InfoForInstaller> installQueue;
  std::deque<InfoForInstaller> downloadQueue;
  bool isInstalling = false;
  std::optional<InfoForInstaller> curInstallingScene;
  int32_t curDownloadCount = 0;
  // The catalogue text while a load reads it; empty after the load.
  std::string listJson;
  std::string apkRoot;
  std::string remoteUrl;
  int32_t maxDownloadCount = 1;

  static constexpr const char* kStoragePermission = "android.permission.READ_EXTERNAL_STORAGE";
  static constexpr const char* kSceneFile = "SceneDic";
  static constexpr const char* kStateFile = "StateDic";
  static constexpr const char* kDontAgainFile = "DontAgain";

 private:
  friend class MyFramework::SingleBase<InstallMgr>;
  // The steps of one InitData (install_mgr_loading.cpp).
  friend class CatalogueLoad;
  InstallMgr();

  // The install panel when it is open, else null.
  static InstallPanel* OpenPanel();
  // Redraws the package's row when the install panel is open.
  void RefreshRow(int32_t id);
  void RebuildIndexMap();
  // Whether the packages of `installed` that KeepInstalledScenes keeps are
  // exactly those of localScenes.
  bool SameScenesInstalled(const std::vector<std::string>& installed) const;
  // As RebuildIndexMap, with the ids of sceneDic by place given.
  void RebuildIndexMap(const std::vector<int32_t>& ids);
  // idIndexMap from pairs of (id, row) in the order of the list.
  void AssignIndexMap(std::vector<std::pair<int32_t, int32_t>> pairs);
  // The local handlers of one download.
  void HandleProgress(int32_t id, float progress);
  void OnDownloadError(int32_t id, const std::string& url, const std::string& error);
  void OnDownloadPause(int32_t id);
  void OnDownloadDone(const InfoForInstaller& info);
  // Whether `task` is still the package's download: the reports of a task
  // that a reload stopped change nothing.
  bool IsCurrentTask(int32_t id, const std::weak_ptr<MyFramework::DownloadTask>& task) const;
  // A download that cannot start (its file name is not a package file name).
  void FailDownload(const InfoForInstaller& info, const std::string& error);
  // Whether the package waits in a queue, downloads (or is paused) or is
  // being installed: a reload keeps the state of such a package.
  bool IsUnderWay(int32_t id) const;
  // The states of every package under way, by id, as a reload keeps them.
  std::map<int32_t, StateInfo> UnderWayStates() const;
  // Takes a package that a reload no longer lists out of both queues and
  // stops its download; its file stays until quit. Returns whether a
  // download slot came free.
  bool DropUnlisted(int32_t id);

  // Asks the host whether the main app (and the store) exist; when the main
  // app is missing shows the message that says so and returns false.
  bool AskMainAppOrSayItIsMissing();
  // Stores "DontAgain" when it holds a choice; a failed write is reported.
  void SaveDontAgain();

  // The display order: places of records in sceneDic.
  std::vector<uint32_t> listScenes_;
  bool mainAppExists_ = false;
  bool deviceReachable_ = true;
  bool sidequestExists_ = false;
  DontShowAgainMap dontShowAgainDic_;
  // The downloads that PauseForApp paused and ContinueAfterApp continues.
  std::set<int32_t> pausedByApp_;
  // The last log line of the host since the running install was handed over.
  std::optional<std::string> hostReason_;
  // Why each failed install failed, by package id, for its row.
  std::map<int32_t, std::string> installErrors_;
  // Marks the package's install as failed for `reason` and says so in the log.
  void FailInstall(int32_t id, const std::string& reason);
};

}  // namespace skyloft
