// Init, the catalogue load and merge, and Save.
#include <algorithm>
#include <exception>
#include <map>

#include "core/log_mgr.h"
#include "core/task_mgr.h"
#include "data/binary_data_mgr.h"
#include "engine/android/android_bridge.h"
#include "engine/io/write_failures.h"
#include "host/java_msg_handler.h"
#include "installer/install_mgr.h"
#include "installer/installed_names.h"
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

// Writes one stored map on its own: one that cannot be written (a full disk,
// a folder in its place) keeps its earlier content and costs neither the
// others nor the caller's next step (Quit still deletes the package files).
template <typename Map>
void SaveStored(const Map& data, const char* file) {
  try {
    BinaryDataMgr::Instance().SaveData(data, file);
  } catch (const std::exception& e) {
    engine::WriteFailures::Report(BinaryDataMgr::PathOf(file) + " not saved: " + e.what());
  }
}

// The main app's catalogue, or none when the text is not one. The reader's
// error is logged; the load then goes on as one without a catalogue. Known
// records of kind 0 are mostly left out and counted in `leftOut`.
std::optional<InstallerData> ReadCatalogue(std::string& text, const InstallerData::KnownId& known, size_t& leftOut) {
  try {
    return InstallerData::FromJsonInPlace(text, known, leftOut);
  } catch (const CatalogueError& e) {
    LogMgr::Error(std::string("the main app's catalogue cannot be read and is ignored: ") + e.what());
    return std::nullopt;
  }
}

// A set of package ids, asked once for each record of a catalogue. Ids are
// mostly dense: then one bit per id in their range answers at once (the
// bits of 100,000 ids fit the first-level cache); otherwise a search of the
// sorted ids does.
class KnownIds {
 public:
  KnownIds() = default;
  explicit KnownIds(std::vector<int32_t> ids) : sorted_(std::move(ids)) {
    // The ids of sceneDic alone (a reload without stored entries) come sorted.
    if (!std::is_sorted(sorted_.begin(), sorted_.end())) std::sort(sorted_.begin(), sorted_.end());
    if (sorted_.empty()) return;
    low_ = sorted_.front();
    const uint64_t range = static_cast<uint64_t>(int64_t(sorted_.back()) - low_) + 1;
    if (range > 64 * sorted_.size() + 4096) return;
    bits_.assign((range + 63) / 64, 0);
    for (int32_t id : sorted_) {
      const uint64_t at = static_cast<uint64_t>(int64_t(id) - low_);
      bits_[at / 64] |= uint64_t(1) << (at % 64);
    }
  }
  bool empty() const { return sorted_.empty(); }
  bool Contains(int32_t id) const {
    if (bits_.empty()) return std::binary_search(sorted_.begin(), sorted_.end(), id);
    if (id < low_) return false;
    const uint64_t at = static_cast<uint64_t>(int64_t(id) - low_);
    return at / 64 < bits_.size() && (bits_[at / 64] >> (at % 64) & 1);
  }

 private:
  std::vector<int32_t> sorted_;
  int32_t low_ = 0;
  std::vector<uint64_t> bits_;
};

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
  auto installed = JavaMsgHandler::Instance()->CallJava<std::vector<std::string>>("getInstalledApplications");
  if (SameScenesInstalled(installed)) return;
  localScenes.clear();
  localScenes.reserve(installed.size());
  for (auto& id : installed) {
    if (id.find("com.environment") != std::string::npos) localScenes.insert(std::move(id));
  }
}

bool InstallMgr::SameScenesInstalled(const std::vector<std::string>& installed) const {
  // A reload mostly finds the packages installed at the load before: the set
  // is then left as it is, instead of freeing a node and a name for each
  // package and making them again. The names are the same ones when each of
  // them is in the set and they are as many different names as it holds.
  std::vector<const std::string*> found;
  found.reserve(localScenes.size());
  for (const auto& id : installed) {
    if (id.find("com.environment") == std::string::npos) continue;
    auto at = localScenes.find(id);
    if (at == localScenes.end()) return false;
    found.push_back(&*at);
  }
  if (found.size() < localScenes.size()) return false;
  std::sort(found.begin(), found.end());
  return static_cast<size_t>(std::unique(found.begin(), found.end()) - found.begin()) == localScenes.size();
}

void InstallMgr::InitData() {
  std::optional<std::string> catalogue =
      JavaMsgHandler::Instance()->CallJava<std::optional<std::string>>("getSceneList");
  listJson = std::move(catalogue).value_or("");
  // The packages under way (queued, downloading or paused, being installed)
  // keep their state and progress through the load, so their rows go on
  // showing it and no request queues them a second time.
  const std::map<int32_t, StateInfo> underWay = UnderWayStates();

  std::optional<StoredSceneMap> storedScenes = LoadStored<StoredSceneMap>(kSceneFile);
  std::optional<StoredStateMap> storedStates = LoadStored<StoredStateMap>(kStateFile);
  // A stored map whose partner is missing is discarded too.
  if (!storedScenes || !storedStates) {
    storedScenes = StoredSceneMap{};
    storedStates = StoredStateMap{};
  }

  // The catalogue's records in text order, moved straight out of the
  // document into sceneDic below.
  std::optional<InstallerData> data;
  // The ids known before this load: of earlier loads of this run, or stored.
  KnownIds knownIds;
  {
    std::vector<int32_t> ids;
    ids.reserve(sceneDic.size() + storedScenes->size());
    for (const auto& [id, info] : sceneDic) ids.push_back(id);
    for (const auto& [id, info] : *storedScenes) ids.push_back(id);
    knownIds = KnownIds(std::move(ids));
  }
  // Known records of kind 0 left out by the reader: they count as listed.
  size_t knownLeftOut = 0;
  if (!listJson.empty()) {
    // A known record of kind 0 is not replaced: the reader keeps no texts
    // of it, and mostly leaves it out. Kind 1 replaces every record, so all
    // of its are read whole.
    InstallerData::KnownId known;
    if (!knownIds.empty()) known = [&knownIds](int32_t id) { return knownIds.Contains(id); };
    data = ReadCatalogue(listJson, known, knownLeftOut);
  }
  // The text is read; holding it on would double the memory of a large
  // catalogue. The installed packages are asked for only now, so their list
  // does not add to the text and the reader's index.
  std::string().swap(listJson);
  GetInstalledScenes();

  localSceneDic = std::move(storedScenes);
  localStateDic = std::move(storedStates);
  // Records known from earlier loads of this run stay as they are; of stored
  // entries with the same id the first one counts.
  {
    std::vector<std::pair<int32_t, InfoForInstaller>> stored(localSceneDic->begin(), localSceneDic->end());
    sceneDic.MergeNew(stored);
    std::vector<std::pair<int32_t, StateInfo>> storedStateList(localStateDic->begin(), localStateDic->end());
    stateDic.MergeNew(storedStateList);
  }

  sceneListMainApp.clear();
  InstallerData::Records* records = nullptr;
  bool replacingAll = false;
  if (data) {
    auto replacing = data->installDic.find(1);
    auto adding = data->installDic.find(0);
    if (replacing != data->installDic.end() && !replacing->second.empty()) {
      // Kind 1 replaces every record known so far.
      sceneDic.clear();
      stateDic.clear();
      records = &replacing->second;
      replacingAll = true;
    } else if (adding != data->installDic.end() && (!adding->second.empty() || knownLeftOut > 0)) {
      records = &adding->second;
    }
  }
  const bool haveRecords = records != nullptr;
  // A device that does not answer has told nothing: the guidance about the
  // main app's list would be wrong then (the install panel says it is gone).
  deviceReachable_ = engine::android::Player::DeviceReachable();
  if (!haveRecords && deviceReachable_) UIMgr::Instance().ShowAsync<GuidenceMainPanel>(EUILayer::Top);

  // The first record of an id wins; a known record is not replaced. A record
  // that is new gets a fresh state.
  const InstalledNames installedNames(localScenes);
  // Whether records[i] is installed, for each record at once.
  auto askInstalled = [&installedNames](const auto& records, std::vector<uint8_t>& out) {
    installedNames.AskAll(
        records.size(),
        [&records](size_t i) -> const std::string* {
          const InfoForInstaller& info = (records.begin() + static_cast<std::ptrdiff_t>(i))->second;
          return info.type == 0 && info.packageName ? &*info.packageName : nullptr;
        },
        out);
  };
  std::vector<int32_t> added;
  std::vector<uint32_t> addedFrom;  // the place among those read of each record added
  // Whether each record of sceneDic is installed, by place.
  std::vector<uint8_t> installedAt;
  bool installedAsked = false;
  if (records) {
    std::vector<std::pair<int32_t, InfoForInstaller>> read = records->TakeItems();
    // Most often (a reload of kind 0) every record is known already: then
    // none is added and the map stays as it is.
    const bool allKnown = !replacingAll && std::all_of(read.begin(), read.end(), [&knownIds](const auto& entry) {
      return knownIds.Contains(entry.second.id);
    });
    if (!allKnown) {
      // Into an empty map (a first load) every record goes: then each is
      // asked about in the order of the text, the order its texts were read
      // in and lie in memory.
      std::vector<uint8_t> installedRead;
      const bool allNew = sceneDic.empty();
      if (allNew) askInstalled(read, installedRead);
      added = sceneDic.MergeNew(read, [](const auto& entry) { return entry.second.id; }, &addedFrom);
      if (allNew) {
        installedAt.resize(addedFrom.size());
        for (size_t place = 0; place < addedFrom.size(); ++place) installedAt[place] = installedRead[addedFrom[place]];
        installedAsked = true;
      }
    }
  }
  data.reset();
  if (!installedAsked) askInstalled(sceneDic, installedAt);

  // Every state recomputed, exactly one per record. The list shows the
  // packages not installed first, then the installed ones, each group in
  // ascending id: the order of sceneDic.
  auto fresh = added.begin();
  size_t settled = 0;
  auto settle = [&](int32_t id, StateInfo& state) {
    const bool installed = installedAt[settled++];
    if (fresh != added.end() && *fresh == id) {
      state = StateInfo();
      ++fresh;
    }
    if (auto kept = underWay.find(id); kept != underWay.end()) {
      state = kept->second;
    } else if (installed) {
      state.stateType = StateType::InstallDone;
    } else {
      state = StateInfo();
    }
  };
  // The ids of sceneDic in order, walked by the passes below instead of the
  // records themselves (a record is a few hundred bytes, an id four). When
  // every record was added they are the ids added.
  std::vector<int32_t> ownIds;
  if (added.size() != sceneDic.size()) {
    ownIds.reserve(sceneDic.size());
    for (const auto& entry : sceneDic) ownIds.push_back(entry.first);
  }
  const std::vector<int32_t>& ids = added.size() == sceneDic.size() ? added : ownIds;
  const bool sameIds = stateDic.size() == ids.size() &&
                       std::equal(ids.begin(), ids.end(), stateDic.begin(),
                                  [](int32_t id, const auto& state) { return id == state.first; });
  if (sameIds) {
    // The usual reload: every state stays where it is and is set in place.
    auto state = stateDic.begin();
    for (int32_t id : ids) settle(id, (state++)->second);
  } else {
    // States for ids without a record go; records without one get one.
    std::vector<std::pair<int32_t, StateInfo>> states;
    states.reserve(ids.size());
    auto old = stateDic.begin();
    for (int32_t id : ids) {
      while (old != stateDic.end() && old->first < id) ++old;
      states.emplace_back(id, old != stateDic.end() && old->first == id ? std::move(old->second) : StateInfo());
      settle(id, states.back().second);
    }
    stateDic.AssignSorted(std::move(states));
  }
  listScenes_.clear();
  listScenes_.reserve(sceneDic.size());
  std::vector<uint32_t> installed;
  auto state = stateDic.begin();
  for (uint32_t place = 0; place < sceneDic.size(); ++place, ++state) {
    (state->second.stateType == StateType::InstallDone ? installed : listScenes_).push_back(place);
  }
  listScenes_.insert(listScenes_.end(), installed.begin(), installed.end());
  RebuildIndexMap(ids);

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
  // Before any load there are no maps read at a load to write back.
  if (localSceneDic && localStateDic) {
    SaveStored(*localSceneDic, kSceneFile);
    SaveStored(*localStateDic, kStateFile);
  }
  SaveDontAgain();
}

void InstallMgr::SaveDontAgain() {
  if (!dontShowAgainDic_.empty()) SaveStored(dontShowAgainDic_, kDontAgainFile);
}

void InstallMgr::RememberDontShowAgain(MsgOpenType type) {
  // A second click while the message fades out finds the entry: nothing new.
  if (!dontShowAgainDic_.emplace(type, true).second) return;
  SaveDontAgain();
}

}  // namespace skyloft
