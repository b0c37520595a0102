// The catalogue load: the merge of the stored files, the main app's catalogue
// and the packages installed on the device; the display order; Init and the
// storage permission; Save.
#include <gtest/gtest.h>

#include <algorithm>

#include "installer/game_mgr.h"
#include "engine/io/file_system.h"
#include "installer/install_mgr.h"
#include "installer/installer_world.h"
#include "screens/guidence_main_panel.h"
#include "ui/ui_mgr.h"

namespace skyloft {
namespace {

using testing::CatalogueRecord;
using testing::CatalogueText;
using testing::ConsoleCapture;

class LoadingTest : public testing::InstallerWorld {
 protected:
  InstallMgr& Mgr() { return InstallMgr::Instance(); }

  std::vector<int32_t> ListedIds() {
    std::vector<int32_t> ids;
    for (auto& info : Mgr().ListScenes()) ids.push_back(info.id);
    return ids;
  }
  StateType StateOf(int32_t id) { return Mgr().stateDic.at(id).stateType; }
  std::string NameOf(int32_t id) { return Mgr().sceneDic.at(id).name.value_or("(none)"); }

  static CatalogueRecord Rec(int id, int type = 0, std::string name = "") {
    return {id, "p" + std::to_string(id) + ".apk", "com.environment.p" + std::to_string(id), type, std::move(name)};
  }
};

TEST_F(LoadingTest, KindOneReplacesEverythingKnownAndKindZeroAddsToIt) {
  struct Case {
    const char* what;
    std::string first;   // catalogue of the first load
    std::string second;  // catalogue of the reload
    std::vector<int32_t> listed;
  };
  const std::vector<Case> cases = {
      {"kinds 0 and 1: only kind 1", CatalogueText({{0, {Rec(1), Rec(2)}}, {1, {Rec(4), Rec(3)}}}), "",
       {3, 4}},
      {"an empty kind 1: kind 0 is used", CatalogueText({{1, {}}, {0, {Rec(6), Rec(5)}}}), "", {5, 6}},
      {"kind 1 drops the records of earlier loads", CatalogueText({{0, {Rec(1), Rec(2)}}}),
       CatalogueText({{1, {Rec(7)}}}), {7}},
      {"kind 0 keeps the records of earlier loads", CatalogueText({{0, {Rec(1), Rec(2)}}}),
       CatalogueText({{0, {Rec(8)}}}), {1, 2, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ResetEngine();
    OpenDevice({}, c.first);
    Mgr().InitData();
    if (!c.second.empty()) {
      SetCatalogue(c.second);
      Mgr().InitData();
    }
    EXPECT_EQ(ListedIds(), c.listed);
    EXPECT_EQ(Mgr().stateDic.size(), c.listed.size());
    for (size_t i = 0; i < c.listed.size(); ++i) EXPECT_EQ(Mgr().idIndexMap.at(c.listed[i]), static_cast<int32_t>(i));
    // A reload writes its list over the earlier one: every row is its record, whole.
    for (const auto& info : Mgr().ListScenes()) EXPECT_EQ(info, Mgr().sceneDic.at(info.id));
  }
}

// The guidance about the main app's list is asked for only when the list
// names no record: a reload whose records are all known already names them.
TEST_F(LoadingTest, AReloadOfKnownRecordsIsACatalogueWithRecords) {
  struct Case {
    const char* what;
    std::string second;  // catalogue of the reload
    bool guidance;
  };
  const std::vector<Case> cases = {
      {"the same records", CatalogueText({{0, {Rec(2), Rec(1)}}}), false},
      {"one known record", CatalogueText({{0, {Rec(2)}}}), false},
      {"a key repeated", R"({"installDic":{"0":{"1":{"id":1},"2":{"id":2},"1":{"id":1}}}})", false},
      {"no records", R"({"installDic":{"0":{}}})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ResetEngine();
    OpenDevice({}, CatalogueText({{0, {Rec(1, 0, "One"), Rec(2)}}}));
    Mgr().InitData();
    SetCatalogue(c.second);
    Mgr().InitData();
    auto& ui = MyFramework::UIMgr::Instance();
    EXPECT_EQ(ui.IsLoading("GuidenceMainPanel") || ui.IsShow<GuidenceMainPanel>(), c.guidance);
    EXPECT_EQ(ListedIds(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(NameOf(1), "One");
    EXPECT_EQ(Mgr().ListScenes()[1].apkName, "p2.apk");
  }
}

TEST_F(LoadingTest, AKnownRecordIsKeptAndTheFirstRecordOfAnIdWins) {
  OpenDevice({}, CatalogueText({{0, {Rec(1, 0, "Old Name")}}}));
  Mgr().InitData();
  // The inner keys differ, the ids do not: the first record read wins.
  SetCatalogue(R"({"installDic": {"0": {
      "10": {"type": 0, "id": 1, "name": "New Name", "apkName": "p1.apk"},
      "11": {"type": 0, "id": 2, "name": "First", "apkName": "p2.apk"},
      "12": {"type": 0, "id": 2, "name": "Second", "apkName": "p2b.apk"}}}})");
  Mgr().InitData();
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(NameOf(1), "Old Name");
  EXPECT_EQ(NameOf(2), "First");
  // A record without "url" keeps no address of its own.
  EXPECT_FALSE(Mgr().sceneDic.at(2).url.has_value());
}

// Known ids are told apart from new ones alike whether they lie close
// together or far apart, negative ones included; a reload that adds nothing
// still recomputes the states.
TEST_F(LoadingTest, KnownIdsCloseTogetherOrFarApartAreKeptAndNewOnesAdded) {
  struct Case {
    const char* what;
    std::vector<int32_t> ids;
  };
  const std::vector<Case> cases = {
      {"close together", {3, 1, 2}},
      {"far apart", {2000000000, -5, 7}},
      {"the ends of the range", {2147483647, -2147483647 - 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ResetEngine();
    std::vector<CatalogueRecord> first, second;
    for (int32_t id : c.ids) {
      first.push_back(Rec(id, 0, "Old"));
      second.push_back(Rec(id, 0, "New"));
    }
    OpenDevice({}, CatalogueText({{0, first}}));
    Mgr().InitData();
    // Every record known: nothing changes but the states.
    OpenDevice({{"installed", {"com.environment.p" + std::to_string(c.ids[0])}}}, CatalogueText({{0, second}}));
    Mgr().InitData();
    for (int32_t id : c.ids) EXPECT_EQ(NameOf(id), "Old") << id;
    EXPECT_EQ(StateOf(c.ids[0]), StateType::InstallDone);
    // One new record among the known ones.
    second.push_back(Rec(1000, 0, "Added"));
    SetCatalogue(CatalogueText({{0, second}}));
    Mgr().InitData();
    std::vector<int32_t> expected = c.ids;
    expected.push_back(1000);
    std::sort(expected.begin(), expected.end());
    std::vector<int32_t> ids;
    for (const auto& [id, info] : Mgr().sceneDic) ids.push_back(id);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(NameOf(1000), "Added");
    for (int32_t id : c.ids) EXPECT_EQ(NameOf(id), "Old") << id;
    EXPECT_EQ(Mgr().stateDic.size(), expected.size());
  }
}

TEST_F(LoadingTest, OnlyInstalledEnvironmentPackagesOfTypeZeroAreInstallDone) {
  OpenDevice({{"installed", {"com.environment.forest", "com.other.lake", "org.com.environment.x"}}},
             CatalogueText({{0,
                             {{1, "forest.apk", "com.environment.forest", 0},
                              {2, "forest-m.apk", "com.environment.forest", 1},
                              {3, "lake.apk", "com.other.lake", 0},
                              {4, "x.apk", "org.com.environment.x", 0}}}}));
  Mgr().InitData();
  EXPECT_EQ(Mgr().localScenes.Sorted(), (std::vector<std::string>{"com.environment.forest", "org.com.environment.x"}));
  EXPECT_EQ(StateOf(1), StateType::InstallDone);
  EXPECT_EQ(StateOf(2), StateType::None);
  EXPECT_EQ(StateOf(3), StateType::None);
  EXPECT_EQ(StateOf(4), StateType::InstallDone);
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{2, 3, 1, 4}));
}

// Installed packages are told apart in a catalogue of many records, out of
// id order, at a first load (records new) and at reloads (records known,
// the installed packages changed in between).
TEST_F(LoadingTest, InstalledPackagesAreFoundAmongManyRecordsAtEveryLoad) {
  std::vector<CatalogueRecord> records;
  for (int i = 0; i < 60; ++i) {
    const int id = (i * 37) % 60 + 1;
    records.push_back(Rec(id, id % 10 == 0 ? 1 : 0));
  }
  auto installedList = [](int every) {
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (int id = 1; id <= 60; id += every) names.push_back("com.environment.p" + std::to_string(id));
    return names;
  };
  // Installed: every `every`-th id from 1, except type 1 (ids 10, 20, ...).
  auto expectInstalled = [&](int every) {
    std::vector<int32_t> notInstalled, installed;
    for (int id = 1; id <= 60; ++id) {
      const bool done = (id - 1) % every == 0 && id % 10 != 0;
      EXPECT_EQ(StateOf(id), done ? StateType::InstallDone : StateType::None) << id;
      (done ? installed : notInstalled).push_back(id);
    }
    notInstalled.insert(notInstalled.end(), installed.begin(), installed.end());
    EXPECT_EQ(ListedIds(), notInstalled);
  };
  OpenDevice({{"installed", installedList(3)}}, CatalogueText({{0, records}}));
  Mgr().InitData();
  expectInstalled(3);
  OpenDevice({{"installed", installedList(2)}}, CatalogueText({{0, records}}));
  Mgr().InitData();
  expectInstalled(2);
  // A few records new to the reload, the rest known.
  Mgr().Remove(7);
  Mgr().Remove(8);
  Mgr().InitData();
  expectInstalled(2);
}

// A reload that finds the same installed packages keeps the set it has;
// one whose list differs, even only by a name given twice in place of
// another, takes the new list.
TEST_F(LoadingTest, AReloadTakesTheInstalledListOnlyWhereItChanged) {
  using Names = std::vector<std::string>;  // ascending
  const std::string a = "com.environment.p1", b = "com.environment.p2", c = "com.environment.p3";
  struct Case {
    const char* what;
    std::vector<std::string> second;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"the same names", {a, b}, {a, b}},
      {"the same names in another order, with others", {b, "com.other.x", a}, {a, b}},
      {"one name twice in place of another", {a, a}, {a}},
      {"one more", {a, b, c}, {a, b, c}},
      {"one fewer", {b}, {b}},
      {"none", {}, {}},
  };
  const std::string catalogue = CatalogueText({{0, {Rec(1), Rec(2), Rec(3)}}});
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    testing::ResetEngine();
    OpenDevice({{"installed", {a, b}}}, catalogue);
    Mgr().InitData();
    OpenDevice({{"installed", k.second}}, catalogue);
    Mgr().InitData();
    EXPECT_EQ(Mgr().localScenes.Sorted(), k.expected);
    for (int32_t id : {1, 2, 3}) {
      const bool installed = std::ranges::count(k.expected, "com.environment.p" + std::to_string(id)) > 0;
      EXPECT_EQ(StateOf(id), installed ? StateType::InstallDone : StateType::None) << id;
    }
  }
}

TEST_F(LoadingTest, AReloadRecomputesEveryStateAndSortsInstalledLast) {
  OpenDevice({}, CatalogueText({{0, {Rec(9), Rec(7), Rec(5), Rec(3)}}}));
  Mgr().InitData();
  Mgr().stateDic.at(7).stateType = StateType::InstallDone;
  Mgr().stateDic.at(3).stateType = StateType::None;
  Mgr().stateDic.at(5).stateType = StateType::InstallDone;
  Mgr().stateDic.at(9).stateType = StateType::DownloadError;
  Mgr().stateDic.at(9).downloadErrorMsg = "HTTP/1.1 404 Not Found";
  Mgr().stateDic.at(9).downloadingProgress = 0.5f;

  Mgr().InitData();
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{3, 5, 7, 9}));
  for (int32_t id : {3, 5, 7, 9}) {
    EXPECT_EQ(StateOf(id), StateType::None) << id;
    EXPECT_EQ(Mgr().stateDic.at(id).downloadingProgress, 0.0f) << id;
    EXPECT_EQ(Mgr().stateDic.at(id).downloadErrorMsg, std::optional<std::string>("")) << id;
  }

  // 5 and 7 installed meanwhile.
  OpenDevice({{"installed", {"com.environment.p5", "com.environment.p7"}}});
  Mgr().InitData();
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{3, 9, 5, 7}));
  EXPECT_EQ(StateOf(5), StateType::InstallDone);
  EXPECT_EQ(StateOf(7), StateType::InstallDone);
  EXPECT_EQ(StateOf(9), StateType::None);
  EXPECT_EQ(Mgr().idIndexMap, (std::map<int32_t, int32_t>{{3, 0}, {9, 1}, {5, 2}, {7, 3}}));
  EXPECT_EQ(Mgr().GetStateById(Mgr().ListScenes()[0]), &Mgr().stateDic.at(3));
}

TEST_F(LoadingTest, WithoutUsableCatalogueTheListHoldsWhatIsKnown) {
  struct Case {
    const char* what;
    std::optional<std::string> catalogue;  // none: the device names no file
    bool logsError;
  };
  const std::vector<Case> cases = {
      {"no catalogue", std::nullopt, false},
      {"an empty text", "", false},
      {"no records in either kind", R"({"installDic": {"0": {}, "1": {}}})", false},
      {"a text the JSON reader rejects", "{\"installDic\": {\"0\": {\"1\": ", true},
      {"a record of the wrong shape", R"({"installDic": {"0": {"1": {"id": "one"}}}})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ResetEngine();
    OpenDevice({}, CatalogueText({{0, {Rec(1), Rec(2)}}}));
    Mgr().InitData();
    if (c.catalogue) {
      SetCatalogue(*c.catalogue);
    } else {
      engine::fs::DeleteFile(deviceDir + "/catalogue.json");
    }
    ConsoleCapture console;
    Mgr().InitData();
    EXPECT_EQ(ListedIds(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Mgr().sceneListMainApp.size(), 0u);
    EXPECT_EQ(console.Contains("catalogue cannot be read", engine::LogType::Error), c.logsError);
  }
}

// The device, with one operation failing as a host error.
class FailingHost : public engine::android::HostActivity {
 public:
  FailingHost(std::shared_ptr<engine::android::HostActivity> device, std::string failing)
      : device_(std::move(device)), failing_(std::move(failing)) {}
  engine::android::HostValue Call(const std::string& operation, const std::vector<std::string>& args) override {
    if (operation == failing_) throw std::runtime_error("the host failed " + operation);
    return device_->Call(operation, args);
  }
  bool HasPermission(const std::string& permission) override { return device_->HasPermission(permission); }
  void RequestPermission(const std::string& permission, std::function<void(bool)> answer) override {
    device_->RequestPermission(permission, std::move(answer));
  }
  std::optional<std::string> PackageVersionName() const override { return device_->PackageVersionName(); }

 private:
  std::shared_ptr<engine::android::HostActivity> device_;
  std::string failing_;
};

// A load whose host fails to list the installed packages reaches its
// caller as that error and changes nothing: not the records, not their
// states, not the list; the next load takes the new catalogue whole.
TEST_F(LoadingTest, AHostErrorAboutTheInstalledPackagesLeavesTheListAsItWas) {
  OpenDevice({{"installed", {"com.environment.p2"}}}, CatalogueText({{0, {Rec(2), Rec(1)}}}));
  Mgr().InitData();
  SetCatalogue(CatalogueText({{1, {Rec(7), Rec(3)}}}));
  engine::android::Player::SetCurrentActivity(std::make_shared<FailingHost>(device, "getInstalledApplications"));
  EXPECT_THROW(Mgr().InitData(), std::runtime_error);
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Mgr().stateDic.size(), 2u);
  EXPECT_EQ(StateOf(2), StateType::InstallDone);
  EXPECT_EQ(Mgr().localScenes.Sorted(), (std::vector<std::string>{"com.environment.p2"}));

  engine::android::Player::SetCurrentActivity(device);
  Mgr().InitData();
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{3, 7}));
  EXPECT_EQ(Mgr().stateDic.size(), 2u);
}

TEST_F(LoadingTest, ARejectedCatalogueAtStartStillStartsTheInstallLoop) {
  OpenDevice({}, "this is not JSON");
  ConsoleCapture console;
  GameMgr::Instance().running = true;
  Mgr().Init();
  EXPECT_TRUE(console.Contains("catalogue cannot be read", engine::LogType::Error));
  EXPECT_TRUE(Mgr().ListScenes().empty());

  // The loop runs: a package put into the install queue is handed to the host.
  SetCatalogue(CatalogueText({{0, {Rec(4)}}}));
  Mgr().InitData();
  Mgr().Install(4);
  Frames(2);
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{"installApk \"" + dataDir + "/p4.apk\""}));
}

TEST_F(LoadingTest, ADamagedStoredFileIsLoggedAndCountsAsMissing) {
  OpenDevice({}, CatalogueText({{0, {Rec(1)}}}));
  Mgr().InitData();  // writes both stored files
  ASSERT_TRUE(engine::fs::FileExists(dataDir + "/User/SceneDic.data"));
  for (const char* damaged : {"/User/SceneDic.data", "/User/StateDic.data"}) {
    SCOPED_TRACE(damaged);
    engine::fs::WriteAllText(dataDir + damaged, "not a stored map at all");
    ConsoleCapture console;
    Mgr().InitData();
    EXPECT_TRUE(console.Contains("cannot be read and is ignored", engine::LogType::Error));
    EXPECT_EQ(ListedIds(), (std::vector<int32_t>{1}));
    ASSERT_TRUE(Mgr().localSceneDic && Mgr().localStateDic);
    EXPECT_TRUE(Mgr().localSceneDic->empty());
    EXPECT_TRUE(Mgr().localStateDic->empty());
  }
  // The next save writes readable files again.
  ConsoleCapture console;
  Mgr().InitData();
  EXPECT_FALSE(console.Contains("cannot be read", engine::LogType::Error));
}

TEST_F(LoadingTest, ADamagedDontAgainFileGivesNoChoicesAndInitGoesOn) {
  OpenDevice({}, CatalogueText({{0, {Rec(1)}}}));
  engine::fs::CreateDirectories(dataDir + "/User");
  engine::fs::WriteAllText(dataDir + "/User/DontAgain.data", "garbage");
  ConsoleCapture console;
  Mgr().Init();
  EXPECT_TRUE(console.Contains("\"DontAgain\" cannot be read", engine::LogType::Error));
  EXPECT_TRUE(Mgr().DontShowAgainDic().empty());
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{1}));
}

TEST_F(LoadingTest, StoredFilesMadeByTheOtherSideAreMerged) {
  // Stored maps as the platform's serializer writes them (tests/fixtures).
  engine::fs::CreateDirectories(dataDir + "/User");
  engine::fs::WriteAllBytes(dataDir + "/User/SceneDic.data",
                            engine::fs::ReadAllBytes(SKYLOFT_TEST_FIXTURES "/stored-files/scenes-3.data"));
  engine::fs::WriteAllBytes(dataDir + "/User/StateDic.data",
                            engine::fs::ReadAllBytes(SKYLOFT_TEST_FIXTURES "/stored-files/states-4.data"));
  OpenDevice({{"installed", {"com.environment.forest"}}});
  Mgr().InitData();
  // 3, 7, then the installed 12; the stored state of 9 has no record.
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{3, 7, 12}));
  EXPECT_EQ(StateOf(12), StateType::InstallDone);
  EXPECT_EQ(StateOf(7), StateType::None);
  EXPECT_EQ(StateOf(3), StateType::None);
  EXPECT_EQ(Mgr().stateDic.size(), 3u);
  EXPECT_EQ(NameOf(3), "Désert Étoilé");
  // What was read is what is written back.
  ASSERT_TRUE(Mgr().localSceneDic);
  EXPECT_EQ(Mgr().localSceneDic->size(), 3u);
  EXPECT_EQ(Mgr().localStateDic->size(), 4u);
}

TEST_F(LoadingTest, TheStoragePermissionDecidesWhenTheFirstLoadRuns) {
  struct Case {
    const char* permission;
    bool loadedAtOnce;
    bool loadedLater;
  };
  for (const Case& c : {Case{"granted", true, true}, Case{"grant-later", false, true},
                        Case{"refused", false, false}}) {
    SCOPED_TRACE(c.permission);
    testing::ResetEngine();
    OpenDevice({{"permission", c.permission}}, CatalogueText({{0, {Rec(1)}}}));
    Mgr().Init();
    EXPECT_EQ(Mgr().ListScenes().size(), c.loadedAtOnce ? 1u : 0u);
    Frames(3);
    EXPECT_EQ(Mgr().ListScenes().size(), c.loadedLater ? 1u : 0u);
  }
  // Refused: the refresh button loads without asking again.
  const size_t asked = HostCalls("RequestPermission").size();
  Mgr().InitData();
  EXPECT_EQ(Mgr().ListScenes().size(), 1u);
  EXPECT_EQ(HostCalls("RequestPermission").size(), asked);
}

TEST_F(LoadingTest, QuitBeforeAnyLoadWritesNoStoredMapsAndStillEndsTheRun) {
  OpenDevice({{"permission", "refused"}}, CatalogueText({{0, {Rec(1)}}}));
  engine::fs::WriteAllText(dataDir + "/left.apk", "partial");
  GameMgr::Instance().Start();
  Frames(2);
  ASSERT_TRUE(Mgr().ListScenes().empty());
  GameMgr::Instance().Quit();
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/User/SceneDic.data"));
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/User/StateDic.data"));
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/left.apk"));
  EXPECT_TRUE(engine::FrameLoop::Main().QuitRequested());
  EXPECT_FALSE(GameMgr::Instance().running);
}

TEST_F(LoadingTest, SaveWritesTheMapsAsReadAndTheChoicesOnlyWhenThereAreAny) {
  OpenDevice({}, CatalogueText({{0, {Rec(1)}}}));
  Mgr().Init();
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/User/SceneDic.data"));
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/User/StateDic.data"));
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/User/DontAgain.data"));
  // The live records are not what is stored: the files hold the maps as read.
  Mgr().InitData();
  EXPECT_TRUE(Mgr().localSceneDic->empty());

  Mgr().DontShowAgainDic()[MsgOpenType::Guidence] = true;
  Mgr().Save();
  ASSERT_TRUE(engine::fs::FileExists(dataDir + "/User/DontAgain.data"));
  testing::ResetEngine();
  OpenDevice({}, CatalogueText({{0, {Rec(1)}}}));
  Mgr().Init();
  EXPECT_EQ(Mgr().DontShowAgainDic(), (DontShowAgainMap{{MsgOpenType::Guidence, true}}));
}

TEST_F(LoadingTest, GetStateByIdOfARemovedRecordIsNone) {
  OpenDevice({}, CatalogueText({{0, {Rec(1), Rec(2)}}}));
  Mgr().InitData();
  InfoForInstaller first = Mgr().ListScenes()[0];
  Mgr().Remove(1);
  EXPECT_EQ(Mgr().GetStateById(first), nullptr);
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{2}));
  EXPECT_EQ(Mgr().idIndexMap, (std::map<int32_t, int32_t>{{2, 0}}));
  // An id that is not listed: only a save and a redraw.
  Mgr().Remove(42);
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{2}));
}

// The rows are the records of sceneDic, not copies: removing a record moves
// the places of those after it, across both groups of the list, and a later
// reload lists the rest again.
TEST_F(LoadingTest, RemoveAndReloadKeepEveryRowOnItsRecord) {
  OpenDevice({{"installed", {"com.environment.p2", "com.environment.p5"}}},
             CatalogueText({{0, {Rec(6), Rec(2), Rec(4), Rec(1), Rec(5), Rec(3)}}}));
  Mgr().InitData();
  ASSERT_EQ(ListedIds(), (std::vector<int32_t>{1, 3, 4, 6, 2, 5}));
  auto expectRowsOnRecords = [&](const std::vector<int32_t>& ids) {
    EXPECT_EQ(ListedIds(), ids);
    std::map<int32_t, int32_t> index;
    for (size_t i = 0; i < ids.size(); ++i) index[ids[i]] = static_cast<int32_t>(i);
    EXPECT_EQ(Mgr().idIndexMap, index);
    for (const auto& info : Mgr().ListScenes()) {
      EXPECT_EQ(info.apkName, "p" + std::to_string(info.id) + ".apk");
      EXPECT_EQ(&info, &Mgr().sceneDic.at(info.id));
    }
  };
  Mgr().Remove(3);
  expectRowsOnRecords({1, 4, 6, 2, 5});
  Mgr().Remove(2);
  expectRowsOnRecords({1, 4, 6, 5});
  // Kind 0 adds the removed ones back; their states start afresh.
  Mgr().InitData();
  expectRowsOnRecords({1, 3, 4, 6, 2, 5});
  EXPECT_EQ(StateOf(3), StateType::None);
  EXPECT_EQ(StateOf(2), StateType::InstallDone);
  // Kind 1 replaces them all.
  SetCatalogue(CatalogueText({{1, {Rec(9), Rec(5)}}}));
  Mgr().InitData();
  expectRowsOnRecords({9, 5});
  EXPECT_EQ(Mgr().stateDic.size(), 2u);
}

// A text member that is missing stays missing through the load, a reload and
// a removal; one that is empty stays empty.
TEST_F(LoadingTest, MissingTextsStayApartFromEmptyOnes) {
  OpenDevice({}, R"({"installDic":{"0":{"1":{"id":1,"name":"","apkName":"a.apk"},"2":{"id":2,"url":""},)"
                 R"("3":{"id":3,"name":"Lake"}}}})");
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    Mgr().InitData();
    const auto& one = Mgr().sceneDic.at(1);
    EXPECT_EQ(one.name, std::optional<std::string>(""));
    EXPECT_FALSE(one.url.has_value());
    const auto& two = Mgr().sceneDic.at(2);
    EXPECT_FALSE(two.name.has_value());
    EXPECT_EQ(two.url, std::optional<std::string>(""));
  }
  Mgr().Remove(1);
  EXPECT_FALSE(Mgr().sceneDic.at(2).name.has_value());
  EXPECT_EQ(Mgr().ListScenes()[0].url, std::optional<std::string>(""));
  EXPECT_EQ(Mgr().ListScenes()[1].name, std::optional<std::string>("Lake"));
}

}  // namespace
}  // namespace skyloft
