// Init, the catalogue load and merge, and Save.
#include <algorithm>
#include <exception>
#include <future>
#include <map>

#include "core/dense_id_bits.h"
#include "core/log_mgr.h"
#include "core/task_mgr.h"
#include "data/binary_data_mgr.h"
#include "engine/android/android_bridge.h"
#include "engine/memory/pages_ahead.h"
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
using MyFramework::DenseIdBits;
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

// A set of package ids, asked once for each record of a catalogue: one bit
// per id where the ids are mostly dense, else a search of the sorted ids.
class KnownIds {
 public:
  KnownIds() = default;
  explicit KnownIds(std::vector<int32_t> ids) : sorted_(std::move(ids)) {
    // The ids of sceneDic alone (a reload without stored entries) come sorted.
    if (!std::is_sorted(sorted_.begin(), sorted_.end())) std::sort(sorted_.begin(), sorted_.end());
    if (sorted_.empty() || !DenseIdBits::WorthIt(sorted_.front(), sorted_.back(), sorted_.size())) return;
    bits_ = DenseIdBits(sorted_.front(), sorted_.back());
    for (int32_t id : sorted_) bits_.Insert(id);
  }
  bool empty() const { return sorted_.empty(); }
  bool Contains(int32_t id) const {
    return bits_.empty() ? std::binary_search(sorted_.begin(), sorted_.end(), id) : bits_.Contains(id);
  }

 private:
  std::vector<int32_t> sorted_;
  DenseIdBits bits_;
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

namespace {

bool IsScene(std::string_view id) { return id.find("com.environment") != std::string::npos; }

}  // namespace

void InstallMgr::KeepInstalledScenes(std::vector<std::string> installed) {
  if (SameScenesInstalled(installed)) return;
  size_t count = 0, bytes = 0;
  for (const auto& id : installed) {
    if (IsScene(id)) {
      ++count;
      bytes += id.size();
    }
  }
  localScenes.Clear(count, bytes);
  localScenes.AddAll(installed, IsScene);
}

bool InstallMgr::SameScenesInstalled(const std::vector<std::string>& installed) const {
  // A reload mostly finds the packages installed at the load before: the set
  // is then left as it is. The names are the same ones when each of them is
  // in the set and they are as many different names as it holds.
  std::vector<size_t> found;
  found.reserve(localScenes.size());
  for (const auto& id : installed) {
    if (!IsScene(id)) continue;
    const size_t at = localScenes.Find(id);
    if (at == InstalledNames::npos) return false;
    found.push_back(at);
  }
  if (found.size() < localScenes.size()) return false;
  std::sort(found.begin(), found.end());
  return static_cast<size_t>(std::unique(found.begin(), found.end()) - found.begin()) == localScenes.size();
}

// One catalogue load (InstallMgr::InitData), step by step. What a step
// finds for a later one is held here; the installer's own state is changed
// through `mgr_`.
class CatalogueLoad {
 public:
  explicit CatalogueLoad(InstallMgr& mgr) : mgr_(mgr) {}

  void Run() {
    FetchText();
    KeepUnderWay();
    ReadStoredMaps();
    NoteKnownIds();
    ReadText();
    ChooseRecords();
    // The installed packages are asked for only now, so their list does not
    // add to the text and the reader's index. The host is called from this
    // thread, before the installer's maps change. Workers meanwhile sort
    // the records of a first load into a map of their own, make their fresh
    // states, and make the set of the installed names: each touches its own
    // data. A future's destructor waits for its worker also when a step
    // here throws; get() passes on the worker's exception.
    {
      std::future<void> sorting, making;
      if (intoEmpty_) {
        making = std::async(std::launch::async, [this, fresh = FreshStatesToMake()] { freshStates_.resize(fresh); });
        sorting = std::async(std::launch::async, [this] { SortFirstRecords(); });
      }
      std::future<void> keeping = std::async(std::launch::async, [this, installed = InstalledApplications()]() mutable {
        mgr_.KeepInstalledScenes(std::move(installed));
      });
      AdoptStoredMaps();
      LetGoReplaced();
      GuideWithoutRecords();
      if (sorting.valid()) sorting.get();
      MergeRecords();
      keeping.get();
      if (making.valid()) making.get();
    }
    AskInstalled();
    SettleStates();
    OrderList();
    LetGoUnlisted();
    Finish();
  }

 private:
  // The main app's catalogue from the host, handed over, not copied.
  void FetchText() {
    std::optional<std::string> text =
        JavaMsgHandler::Instance()->CallJava<std::optional<std::string>>("getSceneList");
    mgr_.listJson = std::move(text).value_or("");
  }

  // The packages under way (queued, downloading or paused, being installed)
  // keep their state and progress through the load, so their rows go on
  // showing it and no request queues them a second time.
  void KeepUnderWay() { underWay_ = mgr_.UnderWayStates(); }

  // A stored map whose partner is missing is discarded too.
  void ReadStoredMaps() {
    storedScenes_ = LoadStored<StoredSceneMap>(InstallMgr::kSceneFile);
    storedStates_ = LoadStored<StoredStateMap>(InstallMgr::kStateFile);
    if (!storedScenes_ || !storedStates_) {
      storedScenes_ = StoredSceneMap{};
      storedStates_ = StoredStateMap{};
    }
  }

  // The ids known before this load: of earlier loads of this run, or stored.
  void NoteKnownIds() {
    std::vector<int32_t> ids;
    ids.reserve(mgr_.sceneDic.size() + storedScenes_->size());
    for (const auto& entry : mgr_.sceneDic) ids.push_back(entry.first);
    for (const auto& entry : *storedScenes_) ids.push_back(entry.first);
    knownIds_ = KnownIds(std::move(ids));
  }

  // A known record of kind 0 is not replaced: the reader keeps no texts of
  // it, and mostly leaves it out (counted in knownLeftOut_, as listed). Kind
  // 1 replaces every record, so all of its are read whole. The text is let
  // go once read: holding it on would double the memory of a large
  // catalogue.
  void ReadText() {
    if (!mgr_.listJson.empty()) {
      InstallerData::KnownId known;
      if (!knownIds_.empty()) known = [this](int32_t id) { return knownIds_.Contains(id); };
      data_ = ReadCatalogue(mgr_.listJson, known, knownLeftOut_);
    }
    std::string().swap(mgr_.listJson);
  }

  // Records known from earlier loads of this run stay as they are; of stored
  // entries with the same id the first one counts.
  void AdoptStoredMaps() {
    mgr_.localSceneDic = std::move(storedScenes_);
    mgr_.localStateDic = std::move(storedStates_);
    std::vector<std::pair<int32_t, InfoForInstaller>> scenes(mgr_.localSceneDic->begin(), mgr_.localSceneDic->end());
    mgr_.sceneDic.MergeNew(scenes);
    std::vector<std::pair<int32_t, StateInfo>> states(mgr_.localStateDic->begin(), mgr_.localStateDic->end());
    mgr_.stateDic.MergeNew(states);
  }

  // Kind 1 with a record replaces every record known so far; otherwise kind
  // 0 with a record (or known ones left out) adds to them. Only chooses:
  // the installer's maps change once the host has answered.
  void ChooseRecords() {
    if (!data_) return;
    auto replacing = data_->installDic.find(1);
    auto adding = data_->installDic.find(0);
    if (replacing != data_->installDic.end() && !replacing->second.empty()) {
      records_ = &replacing->second;
      replacingAll_ = true;
    } else if (adding != data_->installDic.end() && (!adding->second.empty() || knownLeftOut_ > 0)) {
      records_ = &adding->second;
    }
    // The map the records go into is empty then when they replace every
    // record, or when neither an earlier load nor a stored file knows any.
    intoEmpty_ = records_ && (replacingAll_ || (mgr_.sceneDic.empty() && storedScenes_->empty()));
  }

  static int32_t IdOf(const std::pair<int32_t, InfoForInstaller>& entry) { return entry.second.id; }

  // Runs on a worker (see Run), touching nothing of the installer: takes
  // the records of a first load out of the catalogue read and sorts them by
  // id into sorted_, in place; the first record of an id wins.
  void SortFirstRecords() {
    std::vector<std::pair<int32_t, InfoForInstaller>> read = records_->TakeItems();
    sortedIds_ = sorted_.MergeNew(read, IdOf);
  }

  // Records that go into an empty map (a first load, or one replacing every
  // record) each get a fresh state: as many as there are records, at most.
  // Otherwise the states are mostly kept, and none are made ahead.
  size_t FreshStatesToMake() const { return intoEmpty_ ? records_->size() : 0; }

  // A catalogue that replaces every record lets go of those known so far
  // and of their states.
  void LetGoReplaced() {
    mgr_.sceneListMainApp.clear();
    if (replacingAll_) {
      mgr_.sceneDic.clear();
      mgr_.stateDic.clear();
    }
  }

  // Without records the guidance about the main app's list shows; not when
  // the device does not answer, which has told nothing (the install panel
  // says it is gone).
  void GuideWithoutRecords() {
    mgr_.deviceReachable_ = engine::android::Player::DeviceReachable();
    if (!records_ && mgr_.deviceReachable_) UIMgr::Instance().ShowAsync<GuidenceMainPanel>(EUILayer::Top);
  }

  static std::vector<std::string> InstalledApplications() {
    return JavaMsgHandler::Instance()->CallJava<std::vector<std::string>>("getInstalledApplications");
  }

  // The first record of an id wins; a known record is not replaced. Notes
  // the ids added (each to get a fresh state).
  void MergeRecords() {
    if (intoEmpty_) {
      // sceneDic is empty now (see ChooseRecords): it takes them sorted.
      mgr_.sceneDic = std::move(sorted_);
      added_ = std::move(sortedIds_);
    } else if (records_) {
      std::vector<std::pair<int32_t, InfoForInstaller>> read = records_->TakeItems();
      // Most often (a reload of kind 0) every record is known already: then
      // none is added and the map stays as it is.
      const bool allKnown = !replacingAll_ && std::all_of(read.begin(), read.end(), [this](const auto& entry) {
        return knownIds_.Contains(entry.second.id);
      });
      if (!allKnown) added_ = mgr_.sceneDic.MergeNew(read, IdOf);
    }
    data_.reset();
    records_ = nullptr;
  }

  // Whether each record of sceneDic, by place, is installed. In id order
  // the records lie in memory one after the other, their package names
  // mostly inside them. The questions of a large catalogue wait mostly for
  // memory: they are asked in parts, on threads of their own but the first.
  void AskInstalled() {
    const SceneMap& records = mgr_.sceneDic;
    const InstalledNames& names = mgr_.localScenes;
    auto nameOf = [&records](size_t i) -> std::optional<std::string_view> {
      const InfoForInstaller& info = (records.begin() + static_cast<std::ptrdiff_t>(i))->second;
      if (info.type != 0 || !info.packageName) return std::nullopt;
      return *info.packageName;
    };
    installedAt_.assign(records.size(), 0);
    const size_t count = records.size();
    const size_t parts = std::clamp<size_t>(count / kAskedPerPart, 1, kAskParts);
    auto ask = [&](size_t part) {
      names.AskRange(count * part / parts, count * (part + 1) / parts, nameOf, installedAt_.data());
    };
    // Destroyed before what they use, each waits for its thread.
    std::vector<std::future<void>> others;
    for (size_t part = 1; part < parts; ++part) others.push_back(std::async(std::launch::async, ask, part));
    ask(0);
    for (auto& other : others) other.get();
  }
  static constexpr size_t kAskedPerPart = 100'000;  // at least, so a thread is worth starting
  static constexpr size_t kAskParts = 4;            // at most

  // The ids of sceneDic in order, walked by the passes below instead of the
  // records themselves (a record is a few hundred bytes, an id four). When
  // every record was added they are the ids added.
  const std::vector<int32_t>& Ids() {
    if (added_.size() == mgr_.sceneDic.size()) return added_;
    if (ownIds_.size() != mgr_.sceneDic.size()) {
      ownIds_.clear();
      ownIds_.reserve(mgr_.sceneDic.size());
      for (const auto& entry : mgr_.sceneDic) ownIds_.push_back(entry.first);
    }
    return ownIds_;
  }

  // The state of the record at the next place of sceneDic, of id `id`.
  void Settle(int32_t id, StateInfo& state) {
    const bool installed = installedAt_[settled_++];
    if (fresh_ != added_.size() && added_[fresh_] == id) {
      state = StateInfo();
      ++fresh_;
    }
    if (auto kept = underWay_.find(id); kept != underWay_.end()) {
      state = kept->second;
    } else if (installed) {
      state.stateType = StateType::InstallDone;
    } else {
      state = StateInfo();
    }
  }

  // Every state recomputed, exactly one per record.
  void SettleStates() {
    const std::vector<int32_t>& ids = Ids();
    StateMap& stateDic = mgr_.stateDic;
    const bool sameIds = stateDic.size() == ids.size() &&
                         std::equal(ids.begin(), ids.end(), stateDic.begin(),
                                    [](int32_t id, const auto& state) { return id == state.first; });
    if (sameIds) {
      // The usual reload: every state stays where it is and is set in place.
      auto state = stateDic.begin();
      for (int32_t id : ids) Settle(id, (state++)->second);
      return;
    }
    // States for ids without a record go; records without one get one.
    // Those of a first load were made ahead (see Run); otherwise they are
    // made here, and those of a large catalogue, tens of megabytes of fresh
    // pages, have their pages made a little ahead by a worker.
    std::vector<std::pair<int32_t, StateInfo>> states = std::move(freshStates_);
    std::optional<engine::PagesAhead> ahead;
    if (states.size() >= ids.size()) {
      states.resize(ids.size());
    } else {
      states.clear();
      states.reserve(ids.size());
      const size_t bytes = ids.size() * sizeof(states[0]);
      if (engine::PagesAhead::WorthIt(bytes)) ahead.emplace(states.data(), bytes);
    }
    auto old = stateDic.begin();
    for (size_t place = 0; place < ids.size(); ++place) {
      const int32_t id = ids[place];
      while (old != stateDic.end() && old->first < id) ++old;
      if (place == states.size()) {
        states.emplace_back();
        if (ahead) ahead->Filled(states.size() * sizeof(states[0]));
      }
      auto& [key, state] = states[place];
      key = id;
      if (old != stateDic.end() && old->first == id) state = std::move(old->second);
      Settle(id, state);
    }
    ahead.reset();
    stateDic.AssignSorted(std::move(states));
  }

  // The list shows the packages not installed first, then the installed
  // ones, each group in ascending id: the order of sceneDic.
  void OrderList() {
    std::vector<uint32_t>& list = mgr_.listScenes_;
    list.clear();
    list.reserve(mgr_.sceneDic.size());
    std::vector<uint32_t> installed;
    auto state = mgr_.stateDic.begin();
    for (uint32_t place = 0; place < mgr_.sceneDic.size(); ++place, ++state) {
      (state->second.stateType == StateType::InstallDone ? installed : list).push_back(place);
    }
    list.insert(list.end(), installed.begin(), installed.end());
    mgr_.RebuildIndexMap(Ids());
  }

  // A package under way that the list no longer holds leaves the queues and
  // its download stops; an installation already handed to the host ends as
  // after a removal.
  void LetGoUnlisted() {
    for (const auto& entry : underWay_) {
      if (!mgr_.sceneDic.contains(entry.first)) slotFreed_ = mgr_.DropUnlisted(entry.first) || slotFreed_;
    }
  }

  void Finish() {
    if (InstallPanel* panel = InstallMgr::OpenPanel()) {
      panel->UpdateList();
      panel->SetDeviceGone(!mgr_.deviceReachable_);
    }
    if (slotFreed_) mgr_.DownloadInternal();
    mgr_.Save();
  }

  InstallMgr& mgr_;
  std::map<int32_t, StateInfo> underWay_;
  std::vector<std::pair<int32_t, StateInfo>> freshStates_;  // made ahead for a first load
  std::optional<StoredSceneMap> storedScenes_;
  std::optional<StoredStateMap> storedStates_;
  KnownIds knownIds_;
  // The catalogue read, its records moved straight out of it into sceneDic.
  std::optional<InstallerData> data_;
  size_t knownLeftOut_ = 0;
  InstallerData::Records* records_ = nullptr;  // the kind chosen, in data_
  bool replacingAll_ = false;
  bool intoEmpty_ = false;  // whether the records go into an empty map
  // The records of a first load, sorted by id on a worker, and their ids.
  SceneMap sorted_;
  std::vector<int32_t> sortedIds_;
  std::vector<int32_t> added_;       // ascending
  std::vector<uint8_t> installedAt_;  // by place in sceneDic
  std::vector<int32_t> ownIds_;
  size_t fresh_ = 0;    // the next of added_ that Settle meets
  size_t settled_ = 0;  // the places Settle has set
  bool slotFreed_ = false;
};

void InstallMgr::InitData() { CatalogueLoad(*this).Run(); }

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
