// Init, the catalogue load and merge, and Save.
#include <exception>
#include <map>

#include "core/log_mgr.h"
#include "core/task_mgr.h"
#include "data/binary_data_mgr.h"
#include "engine/android/android_bridge.h"
#include "engine/io/write_failures.h"
#include "host/java_msg_handler.h"
#include "installer/install_mgr.h"
#include "installer/installer_data.h"
#include "screens/guidence_main_panel.h"
#include "screens/install_panel.h"
#include "ui/ui_mgr.h"

namespace skyloft {

using MyFramework::EUILayer;
using MyFramework::UIMgr;

using MyFramework::BinaryDataMgr;
using MyFramework::LogMgr;

namespace {

// Reads one stored map; none when the file is missing. A file that cannot be
// read is logged and counts as missing, so one damaged file does not stop
// every later load.
template <typename Map>
std::optional<Map> LoadStored(const char* name) {
  try {
    return BinaryDataMgr::Instance().LoadData<Map>(name);
  } catch (const std::exception& e) {
    LogMgr::Error(std::string("stored file \"") + name + "\" cannot be read and is ignored: " + e.what());
    return std::nullopt;
  }
}

// The main app's catalogue, or none when the text is not one. The reader's
// error is logged; the load then goes on as one without a catalogue.
std::optional<InstallerData> ReadCatalogue(const std::string& text) {
  try {
    return InstallerData::FromJson(text);
  } catch (const CatalogueError& e) {
    LogMgr::Error(std::string("the main app's catalogue cannot be read and is ignored: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace

void InstallMgr::Init() {
  mainAppExists_ = JavaMsgHandler::Instance()->CallJava<bool>("mainAppExists");
  dontShowAgainDic_ = LoadStored<DontShowAgainMap>(kDontAgainFile).value_or(DontShowAgainMap{});
  listScenes_.clear();
  if (engine::android::Permission::HasUserAuthorizedPermission(kStoragePermission)) {
    InitData();
  } else {
    engine::android::Permission::Callbacks callbacks;
    callbacks.granted = [](const std::string&) { InstallMgr::Instance().InitData(); };
    engine::android::Permission::RequestUserPermission(kStoragePermission, std::move(callbacks));
  }
  MyFramework::TaskMgr::Run(AutoInstall());
}

void InstallMgr::GetInstalledScenes() {
  localScenes.clear();
  auto installed = JavaMsgHandler::Instance()->CallJava<std::vector<std::string>>("getInstalledApplications");
  localScenes.reserve(installed.size());
  for (auto& id : installed) {
    if (id.find("com.environment") != std::string::npos) localScenes.insert(std::move(id));
  }
}

void InstallMgr::InitData() {
  const std::optional<std::string> catalogue =
      JavaMsgHandler::Instance()->CallJava<std::optional<std::string>>("getSceneList");
  listJson = catalogue.value_or("");
  GetInstalledScenes();
  // The packages under way (queued, downloading or paused, being installed)
  // keep their state and progress through the load, so their rows go on
  // showing it and no request queues them a second time.
  const std::map<int32_t, StateInfo> underWay = UnderWayStates();

  localSceneDic = LoadStored<StoredSceneMap>(kSceneFile);
  localStateDic = LoadStored<StoredStateMap>(kStateFile);
  // The list is emptied here; its earlier records are kept aside so the new
  // list can be written over them, reusing the storage of their texts.
  std::vector<InfoForInstaller> earlier;
  earlier.swap(listScenes_);
  // A stored map whose partner is missing is discarded too.
  if (!localSceneDic || !localStateDic) {
    localSceneDic = StoredSceneMap{};
    localStateDic = StoredStateMap{};
  }
  // Records known from earlier loads of this run stay as they are.
  for (const auto& [id, info] : *localSceneDic) sceneDic.try_emplace(id, info);
  for (const auto& [id, state] : *localStateDic) stateDic.try_emplace(id, state);

  sceneListMainApp.clear();
  bool haveRecords = false;
  if (!listJson.empty()) {
    if (auto data = ReadCatalogue(listJson)) {
      auto replacing = data->installDic.find(1);
      auto adding = data->installDic.find(0);
      if (replacing != data->installDic.end() && !replacing->second.empty()) {
        // Kind 1 replaces every record known so far.
        sceneDic.clear();
        stateDic.clear();
        for (auto& [key, info] : replacing->second) sceneListMainApp.push_back(std::move(info));
        haveRecords = true;
      } else if (adding != data->installDic.end() && !adding->second.empty()) {
        for (auto& [key, info] : adding->second) sceneListMainApp.push_back(std::move(info));
        haveRecords = true;
      }
    }
  }
  // A device that does not answer has told nothing: the guidance about the
  // main app's list would be wrong then (the install panel says it is gone).
  deviceReachable_ = engine::android::Player::DeviceReachable();
  if (!haveRecords && deviceReachable_) UIMgr::Instance().ShowAsync<GuidenceMainPanel>(EUILayer::Top);

  // The first record of an id wins; a known record is not replaced.
  for (const auto& info : sceneListMainApp) {
    if (sceneDic.try_emplace(info.id, info).second) stateDic[info.id] = StateInfo();
  }

  // Every state recomputed, exactly one per record. The list shows the
  // packages not installed first, then the installed ones, each group in
  // ascending id: the order in which the id-keyed map already holds them.
  // stateDic is walked beside sceneDic (both ascend by id), so states are
  // reset or marked in place rather than copied into a new map.
  std::vector<const InfoForInstaller*> installed;
  earlier.reserve(sceneDic.size());
  size_t listed = 0;
  auto list = [&](const InfoForInstaller& info) {
    if (listed < earlier.size()) {
      earlier[listed] = info;
    } else {
      earlier.push_back(info);
    }
    ++listed;
  };
  auto state = stateDic.begin();
  for (const auto& [id, info] : sceneDic) {
    while (state != stateDic.end() && state->first < id) state = stateDic.erase(state);
    if (state == stateDic.end() || state->first != id) state = stateDic.emplace_hint(state, id, StateInfo());
    if (auto kept = underWay.find(id); kept != underWay.end()) {
      state->second = kept->second;
    } else if (info.type == 0 && info.packageName && localScenes.contains(*info.packageName)) {
      state->second.stateType = StateType::InstallDone;
    } else {
      state->second = StateInfo();
    }
    if (state->second.stateType == StateType::InstallDone) {
      installed.push_back(&info);
    } else {
      list(info);
    }
    ++state;
  }
  stateDic.erase(state, stateDic.end());
  for (const InfoForInstaller* info : installed) list(*info);
  earlier.erase(earlier.begin() + static_cast<std::ptrdiff_t>(listed), earlier.end());
  listScenes_.swap(earlier);
  RebuildIndexMap();

  // A package under way that the list no longer holds leaves the queues and
  // its download stops; an installation already handed to the host ends as
  // after a removal.
  bool slotFreed = false;
  for (const auto& [id, state] : underWay) {
    if (!sceneDic.contains(id)) slotFreed = DropUnlisted(id) || slotFreed;
  }

  if (InstallPanel* panel = OpenPanel()) {
    panel->UpdateList();
    panel->SetDeviceGone(!deviceReachable_);
  }
  if (slotFreed) DownloadInternal();
  Save();
}

std::map<int32_t, StateInfo> InstallMgr::UnderWayStates() const {
  std::map<int32_t, StateInfo> out;
  auto keep = [&](int32_t id, StateType whenUnknown) {
    if (out.contains(id)) return;
    // A package removed from the list while under way has no state left: it
    // gets the one its place says.
    auto state = stateDic.find(id);
    if (state != stateDic.end()) {
      out.emplace(id, state->second);
    } else {
      StateInfo info;
      info.stateType = whenUnknown;
      out.emplace(id, info);
    }
  };
  if (isInstalling && curInstallingScene) keep(curInstallingScene->id, StateType::Installing);
  for (const auto& [id, task] : downloadTaskDic) {
    keep(id, task->paused && !task->IsRunning() ? StateType::DownloadPausing : StateType::Downloading);
  }
  for (const auto& info : installQueue) keep(info.id, StateType::WaitForInstall);
  for (const auto& info : downloadQueue) keep(info.id, StateType::WaitForDownload);
  return out;
}

void InstallMgr::Save() {
  // Each file on its own: one that cannot be written (a full disk, a folder
  // in its place) keeps its earlier content and costs neither the others nor
  // the caller's next step (Quit still deletes the package files).
  auto save = [](const auto& data, const char* file) {
    try {
      BinaryDataMgr::Instance().SaveData(data, file);
    } catch (const std::exception& e) {
      engine::WriteFailures::Report(BinaryDataMgr::PathOf(file) + " not saved: " + e.what());
    }
  };
  // Before any load there are no maps read at a load to write back.
  if (localSceneDic && localStateDic) {
    save(*localSceneDic, kSceneFile);
    save(*localStateDic, kStateFile);
  }
  if (!dontShowAgainDic_.empty()) save(dontShowAgainDic_, kDontAgainFile);
}

}  // namespace skyloft
