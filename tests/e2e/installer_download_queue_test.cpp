// The download queue with its single slot against the content server on
// loopback: pause and continue, errors, reloads and removals while packages
// download, and the hand-over to the install queue.
#include <gtest/gtest.h>

#include <algorithm>

#include "installer/game_mgr.h"
#include "engine/io/file_system.h"
#include "installer/analyse_mgr.h"
#include "installer/install_mgr.h"
#include "installer/installer_world.h"

namespace skyloft {
namespace {

using testing::CatalogueRecord;
using testing::CatalogueText;

// Every change of a package's state, with the number of the frame after
// which it was seen.
struct StateLog {
  struct Change {
    int64_t frame;
    int32_t id;
    StateType state;
  };
  std::vector<Change> changes;
  std::map<int32_t, StateType> last;

  void Sample(const InstallMgr& mgr) {
    for (const auto& [id, state] : mgr.stateDic) {
      auto it = last.find(id);
      if (it == last.end() || it->second != state.stateType) {
        last[id] = state.stateType;
        changes.push_back({engine::FrameLoop::Main().FrameCount(), id, state.stateType});
      }
    }
  }
  // The frame at which the package first reached the state; -1 when never.
  int64_t FrameOf(int32_t id, StateType state) const {
    for (const auto& c : changes) {
      if (c.id == id && c.state == state) return c.frame;
    }
    return -1;
  }
  std::vector<StateType> Of(int32_t id) const {
    std::vector<StateType> out;
    for (const auto& c : changes) {
      if (c.id == id) out.push_back(c.state);
    }
    return out;
  }
};

class DownloadQueueTest : public testing::InstallerWorld {
 protected:
  // Serves the packages (name "pN.apk", id "com.environment.pN"), starts the
  // server at `rate` bytes per second and the app on the device.
  void Start(const std::vector<std::pair<int, size_t>>& packages, int64_t rate,
             nlohmann::ordered_json deviceSettings = nlohmann::ordered_json::object()) {
    std::vector<CatalogueRecord> records;
    for (auto [id, size] : packages) {
      records.push_back(Rec(id));
      if (size) ServePackage(Apk(id), Pkg(id), size);
    }
    StartServer(rate);
    if (!deviceSettings.contains("installSeconds")) deviceSettings["installSeconds"] = 0.5;
    OpenDevice(deviceSettings, CatalogueText({{0, records}}));
    GameMgr::Instance().Start();
    log.Sample(Mgr());
  }
  static CatalogueRecord Rec(int id) { return {id, Apk(id), Pkg(id), 0, ""}; }
  static std::string Apk(int id) { return "p" + std::to_string(id) + ".apk"; }
  static std::string Pkg(int id) { return "com.environment.p" + std::to_string(id); }
  std::string InstallCall(int id) { return "installApk \"" + dataDir + "/" + Apk(id) + "\""; }

  InstallMgr& Mgr() { return InstallMgr::Instance(); }
  StateInfo& State(int32_t id) { return Mgr().stateDic.at(id); }
  StateType StateOf(int32_t id) { return State(id).stateType; }

  // Runs frames, sampling the states, until `done` holds.
  bool Run(const std::function<bool()>& done, double wallSeconds = 30) {
    return RunUntil([&] {
      log.Sample(Mgr());
      return done();
    }, wallSeconds);
  }
  bool RunUntilState(int32_t id, StateType state) {
    return Run([&] { return Mgr().stateDic.contains(id) && StateOf(id) == state; });
  }
  // Runs frames for a while of wall time, sampling.
  void RunForWall(double seconds) {
    Run([] { return false; }, seconds);
  }
  bool AllInstalled(std::initializer_list<int32_t> ids) {
    return std::all_of(ids.begin(), ids.end(), [&](int32_t id) { return StateOf(id) == StateType::InstallDone; });
  }

  StateLog log;
};

TEST_F(DownloadQueueTest, TwoDownloadsAreInstalledOneAfterTheOther) {
  Start({{1, 50'000}, {2, 50'000}}, 0);
  Mgr().Download(1);
  Mgr().Download(2);
  EXPECT_EQ(StateOf(1), StateType::Downloading);
  EXPECT_EQ(StateOf(2), StateType::WaitForDownload);
  EXPECT_EQ(Mgr().downloadQueue.size(), 1u);
  ASSERT_TRUE(Run([&] { return AllInstalled({1, 2}); }));

  // The second starts in the step in which the first completes.
  EXPECT_EQ(log.FrameOf(2, StateType::Downloading), log.FrameOf(1, StateType::WaitForInstall));
  EXPECT_EQ(log.Of(1), (std::vector<StateType>{StateType::None, StateType::Downloading, StateType::WaitForInstall,
                                              StateType::Installing, StateType::InstallDone}));
  EXPECT_EQ(log.Of(2), (std::vector<StateType>{StateType::None, StateType::WaitForDownload, StateType::Downloading,
                                              StateType::WaitForInstall, StateType::Installing,
                                              StateType::InstallDone}));
  // The second is handed to the host only after the first's result (in the
  // same frame at the earliest: the result arrives before the loop's step).
  EXPECT_GE(log.FrameOf(2, StateType::Installing), log.FrameOf(1, StateType::InstallDone));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall(1), InstallCall(2)}));
  // Each package's download event comes before its install event.
  const auto events = AnalyticsEvents();
  auto at = [&](const char* e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_EQ(events.size(), 4u);
  EXPECT_LT(at("download_success:1"), at("install_success:1"));
  EXPECT_LT(at("download_success:2"), at("install_success:2"));
  EXPECT_LT(at("install_success:1"), at("install_success:2"));
  EXPECT_LT(at("download_success:1"), at("download_success:2"));
}

TEST_F(DownloadQueueTest, APausedDownloadHoldsTheSlotAndResumesWhereItStopped) {
  Start({{1, 400'000}, {2, 20'000}}, 1'000'000);
  Mgr().Download(1);
  Mgr().Download(2);
  ASSERT_TRUE(Run([&] { return State(1).downloadingProgress > 0.1f; }));
  Mgr().Pause(1);
  EXPECT_EQ(StateOf(1), StateType::Downloading);  // until the run sees the flag
  ASSERT_TRUE(RunUntilState(1, StateType::DownloadPausing));
  const int64_t partial = engine::fs::FileLength(dataDir + "/p1.apk");
  EXPECT_GT(partial, 0);

  // The waiting package does not start while the paused one holds the slot,
  // and a download request for the paused one does nothing.
  RunForWall(0.3);
  Mgr().Download(1);
  EXPECT_EQ(StateOf(2), StateType::WaitForDownload);
  EXPECT_EQ(StateOf(1), StateType::DownloadPausing);
  EXPECT_EQ(Mgr().curDownloadCount, 1);
  EXPECT_EQ(Mgr().downloadQueue.size(), 1u);

  Mgr().Continue(1);
  EXPECT_EQ(StateOf(1), StateType::Downloading);
  ASSERT_TRUE(Run([&] { return AllInstalled({1, 2}); }));
  EXPECT_EQ(log.FrameOf(2, StateType::Downloading), log.FrameOf(1, StateType::WaitForInstall));

  // The second run asked only for the rest of the file.
  bool resumed = false;
  for (const auto& line : ServerRequests()) {
    if (line.find("GET /packages/environmentapks/p1.apk") == std::string::npos) continue;
    if (line.find("(Range: bytes=0-") == std::string::npos) {
      resumed = true;
      EXPECT_NE(line.find("(Range: bytes="), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(resumed);
  EXPECT_EQ(device->Settings().installed, (std::vector<std::string>{Pkg(1), Pkg(2)}));
}

TEST_F(DownloadQueueTest, APauseTakenBackBeforeTheRunSeesItKeepsOneRunOnTheFile) {
  Start({{1, 300'000}}, 1'000'000);
  Mgr().Download(1);
  ASSERT_TRUE(Run([&] { return State(1).downloadingProgress > 0.05f; }));
  // The app is paused and resumed within one frame.
  Mgr().PauseAll();
  Mgr().ContinueAll();
  EXPECT_EQ(StateOf(1), StateType::Downloading);
  ASSERT_TRUE(RunUntilState(1, StateType::InstallDone));
  EXPECT_EQ(log.FrameOf(1, StateType::DownloadPausing), -1);
  int heads = 0, gets = 0;
  for (const auto& line : ServerRequests()) {
    if (line.find("/packages/environmentapks/p1.apk") == std::string::npos) continue;
    heads += line.rfind("HEAD ", 0) == 0;
    gets += line.rfind("GET ", 0) == 0;
  }
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(gets, 1);
  EXPECT_EQ(engine::fs::FileLength(deviceDir + "/apps/" + Pkg(1) + ".apk"),
            engine::fs::FileLength(serverRoot + "/packages/environmentapks/" + Apk(1)));
}

TEST_F(DownloadQueueTest, AnErrorMovesTheQueueOnAsACompletionDoes) {
  Start({{1, 0}, {2, 20'000}, {3, 20'000}}, 0);  // p1.apk is not on the server
  Mgr().Download(1);
  Mgr().Download(2);
  Mgr().Download(3);
  ASSERT_TRUE(RunUntilState(1, StateType::DownloadError));
  EXPECT_NE(State(1).downloadErrorMsg.value_or("").find("404"), std::string::npos) << *State(1).downloadErrorMsg;
  EXPECT_EQ(State(1).downloadingProgress, 0.0f);
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/p1.apk"));
  // The next queued package starts in the step in which the first fails.
  EXPECT_EQ(StateOf(2), StateType::Downloading);
  EXPECT_EQ(log.FrameOf(2, StateType::Downloading), log.FrameOf(1, StateType::DownloadError));
  EXPECT_EQ(Mgr().curDownloadCount, 1);
  ASSERT_TRUE(Run([&] { return AllInstalled({2, 3}); }));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall(2), InstallCall(3)}));
  EXPECT_EQ(Mgr().curDownloadCount, 0);
}

TEST_F(DownloadQueueTest, DownloadAllOverEveryState) {
  // 1 None, 2 DownloadError, 3 DownloadPausing, 4 InstallDone, and 5 to 8 in
  // states that DownloadAll leaves alone.
  Start({{1, 20'000}, {2, 0}, {3, 400'000}, {4, 20'000}, {5, 20'000}, {6, 20'000}, {7, 20'000}, {8, 20'000}},
        1'000'000, {{"installed", {Pkg(4)}}});
  ASSERT_EQ(StateOf(4), StateType::InstallDone);
  Mgr().Download(2);
  ASSERT_TRUE(RunUntilState(2, StateType::DownloadError));
  ServePackage(Apk(2), Pkg(2), 20'000);
  Mgr().Download(3);
  ASSERT_TRUE(Run([&] { return State(3).downloadingProgress > 0.05f; }));
  Mgr().Pause(3);
  ASSERT_TRUE(RunUntilState(3, StateType::DownloadPausing));
  State(5).stateType = StateType::InstallError;
  State(6).stateType = StateType::WaitForInstall;
  State(7).stateType = StateType::Downloading;
  State(8).stateType = StateType::WaitForDownload;

  Mgr().DownloadAll();
  EXPECT_EQ(StateOf(3), StateType::Downloading);
  EXPECT_EQ(StateOf(1), StateType::WaitForDownload);
  EXPECT_EQ(StateOf(2), StateType::WaitForDownload);
  EXPECT_EQ(StateOf(4), StateType::InstallDone);
  EXPECT_EQ(StateOf(5), StateType::InstallError);
  EXPECT_EQ(StateOf(6), StateType::WaitForInstall);
  EXPECT_EQ(StateOf(7), StateType::Downloading);
  EXPECT_EQ(StateOf(8), StateType::WaitForDownload);
  ASSERT_EQ(Mgr().downloadQueue.size(), 2u);
  EXPECT_EQ(Mgr().downloadQueue[0].id, 1);
  EXPECT_EQ(Mgr().downloadQueue[1].id, 2);

  ASSERT_TRUE(Run([&] { return AllInstalled({1, 2, 3}); }));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall(3), InstallCall(1), InstallCall(2)}));
}

TEST_F(DownloadQueueTest, AReloadKeepsEveryPackageUnderWayAndQueuesNothingTwice) {
  // 1 downloads, 2 waits for its download, 3 is being installed, 4 waits to
  // be installed, 5 failed, 6 has nothing under way.
  Start({{1, 400'000}, {2, 20'000}, {3, 0}, {4, 0}, {5, 0}, {6, 20'000}}, 1'000'000, {{"installSeconds", 3}});
  Mgr().Download(5);
  ASSERT_TRUE(RunUntilState(5, StateType::DownloadError));
  Mgr().Download(1);
  Mgr().Download(2);
  ASSERT_TRUE(Run([&] { return State(1).downloadingProgress > 0.05f; }));
  const float progress = State(1).downloadingProgress;
  // 3 and 4 were downloaded earlier.
  for (int id : {3, 4}) testing::WritePackageFile(dataDir + "/" + Apk(id), Pkg(id));
  Mgr().Install(3);
  Mgr().Install(4);
  Frames(1);
  ASSERT_EQ(StateOf(3), StateType::Installing);

  // Back from the main app: the reload runs one second later.
  Mgr().OnBackFromMainApp("");
  engine::FrameLoop::Main().RunFor(1.1);
  ASSERT_EQ(HostCalls("getSceneList").size(), 2u);
  EXPECT_EQ(StateOf(1), StateType::Downloading);
  EXPECT_GE(State(1).downloadingProgress, progress);
  EXPECT_EQ(StateOf(2), StateType::WaitForDownload);
  EXPECT_EQ(StateOf(3), StateType::Installing);
  EXPECT_EQ(StateOf(4), StateType::WaitForInstall);
  EXPECT_EQ(StateOf(5), StateType::None);  // not under way: as every load
  EXPECT_EQ(StateOf(6), StateType::None);

  // Asking again for any of them, one by one or all together, queues
  // nothing a second time.
  for (int32_t id : {1, 2, 3, 4}) Mgr().Download(id);
  Mgr().DownloadAll();
  EXPECT_EQ(Mgr().downloadQueue.size(), 3u);  // 2, then 5 and 6 from DownloadAll
  EXPECT_EQ(Mgr().installQueue.size(), 1u);
  ServePackage(Apk(5), Pkg(5), 20'000);
  ASSERT_TRUE(Run([&] { return AllInstalled({1, 2, 3, 4, 5, 6}) && !Mgr().isInstalling; }, 60));
  const auto calls = HostCalls("installApk");
  EXPECT_EQ(calls, (std::vector<std::string>{InstallCall(3), InstallCall(4), InstallCall(1), InstallCall(2),
                                             InstallCall(5), InstallCall(6)}));
  const auto events = AnalyticsEvents();
  for (int id : {1, 2, 5, 6}) {
    EXPECT_EQ(std::count(events.begin(), events.end(), "download_success:" + std::to_string(id)), 1) << id;
  }
  EXPECT_EQ(Mgr().curDownloadCount, 0);
}

TEST_F(DownloadQueueTest, APausedDownloadStaysPausedThroughARefreshAndContinues) {
  Start({{1, 400'000}, {2, 20'000}}, 1'000'000);
  Mgr().Download(1);
  Mgr().Download(2);
  ASSERT_TRUE(Run([&] { return State(1).downloadingProgress > 0.1f; }));
  Mgr().Pause(1);
  ASSERT_TRUE(RunUntilState(1, StateType::DownloadPausing));
  const float progress = State(1).downloadingProgress;

  Mgr().Save();
  Mgr().InitData();
  EXPECT_EQ(StateOf(1), StateType::DownloadPausing);
  EXPECT_EQ(State(1).downloadingProgress, progress);
  EXPECT_EQ(StateOf(2), StateType::WaitForDownload);
  // Download all continues the paused one and queues nothing.
  Mgr().DownloadAll();
  EXPECT_EQ(StateOf(1), StateType::Downloading);
  EXPECT_EQ(Mgr().downloadQueue.size(), 1u);
  ASSERT_TRUE(Run([&] { return AllInstalled({1, 2}); }));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall(1), InstallCall(2)}));
}

TEST_F(DownloadQueueTest, APackageTheNewCatalogueDropsLeavesTheQueuesAndItsDownloadStops) {
  Start({{1, 400'000}, {2, 20'000}, {3, 20'000}, {4, 0}, {5, 0}}, 1'000'000, {{"installSeconds", 2}});
  Mgr().Download(1);
  Mgr().Download(2);
  Mgr().Download(3);
  ASSERT_TRUE(Run([&] { return State(1).downloadingProgress > 0.05f; }));
  // 4 and 5 were downloaded earlier.
  for (int id : {4, 5}) testing::WritePackageFile(dataDir + "/" + Apk(id), Pkg(id));
  Mgr().Install(4);
  Mgr().Install(5);
  Frames(1);
  ASSERT_EQ(StateOf(4), StateType::Installing);

  // The main app now lists only 3 (which waits): a kind-1 catalogue.
  SetCatalogue(CatalogueText({{1, {Rec(3)}}}));
  Mgr().InitData();
  EXPECT_EQ(Mgr().ListScenes().size(), 1u);
  EXPECT_FALSE(Mgr().downloadTaskDic.contains(1));
  for (const auto& info : Mgr().downloadQueue) EXPECT_EQ(info.id, 3);
  EXPECT_TRUE(Mgr().installQueue.empty());
  // The slot that 1 held serves 3 at once.
  EXPECT_EQ(StateOf(3), StateType::Downloading);
  EXPECT_EQ(Mgr().curDownloadCount, 1);

  const int64_t partial = engine::fs::FileLength(dataDir + "/p1.apk");
  ASSERT_TRUE(Run([&] { return StateOf(3) == StateType::InstallDone && !Mgr().isInstalling; }));
  RunForWall(0.3);
  // 1's download went no further; its file stays until quit.
  EXPECT_LE(engine::fs::FileLength(dataDir + "/p1.apk"), partial + 200'000);
  EXPECT_LT(engine::fs::FileLength(dataDir + "/p1.apk"), 400'000);
  EXPECT_EQ(Mgr().curDownloadCount, 0);
  // 4 was with the host already and completed as after a removal; 5 never
  // went to it.
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall(4), InstallCall(3)}));
  const auto events = AnalyticsEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "install_success:4"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "download_success:1"), 0);
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/p1.apk"));
  GameMgr::Instance().Quit();
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/p1.apk"));
}

TEST_F(DownloadQueueTest, QuitDuringADownloadDeletesThePartialFileAndTheNextRunStartsAtByteZero) {
  Start({{1, 400'000}}, 1'000'000);
  Mgr().Download(1);
  ASSERT_TRUE(Run([&] { return engine::fs::FileExists(dataDir + "/p1.apk") &&
                               engine::fs::FileLength(dataDir + "/p1.apk") > 20'000; }));
  GameMgr::Instance().Quit();
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/p1.apk"));
  EXPECT_TRUE(engine::FrameLoop::Main().QuitRequested());

  // The next run: a fresh engine over the same data folder and device.
  testing::ResetEngine();
  ClearServerRequests();
  ReopenDevice();
  GameMgr::Instance().Start();
  Mgr().Download(1);
  ASSERT_TRUE(RunUntilState(1, StateType::InstallDone));
  // The first run's request may be logged only now, as it ends; every one
  // asked from byte 0.
  int gets = 0;
  for (const auto& line : ServerRequests()) {
    if (line.rfind("GET /packages/environmentapks/p1.apk", 0) != 0) continue;
    ++gets;
    EXPECT_NE(line.find("(Range: bytes=0-"), std::string::npos) << line;
  }
  EXPECT_GE(gets, 1);
  EXPECT_EQ(engine::fs::FileLength(deviceDir + "/apps/" + Pkg(1) + ".apk"),
            engine::fs::FileLength(serverRoot + "/packages/environmentapks/" + Apk(1)));
}

TEST_F(DownloadQueueTest, APackageWithoutAPlainFileNameFailsAndTheQueueGoesOn) {
  std::vector<CatalogueRecord> records = {Rec(1), {2, "../outside.apk", Pkg(2), 0, ""}, Rec(3)};
  ServePackage(Apk(1), Pkg(1), 100'000);
  ServePackage(Apk(3), Pkg(3), 20'000);
  testing::WritePackageFile(serverRoot + "/packages/outside.apk", Pkg(2), "1.0", 1000);
  StartServer(1'000'000);
  OpenDevice({{"installSeconds", 0.5}}, CatalogueText({{0, records}}));
  GameMgr::Instance().Start();

  Mgr().DownloadAll();
  EXPECT_EQ(StateOf(1), StateType::Downloading);
  EXPECT_EQ(StateOf(2), StateType::WaitForDownload);
  ASSERT_TRUE(Run([&] { return AllInstalled({1, 3}); }));
  EXPECT_EQ(StateOf(2), StateType::DownloadError);
  EXPECT_NE(State(2).downloadErrorMsg.value_or("").find("not a plain file name"), std::string::npos);
  EXPECT_EQ(log.FrameOf(3, StateType::Downloading), log.FrameOf(1, StateType::WaitForInstall));
  EXPECT_FALSE(engine::fs::FileExists(engine::fs::DirectoryName(dataDir) + "/outside.apk"));
  EXPECT_FALSE(ServerWasAskedFor("/packages/outside.apk"));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall(1), InstallCall(3)}));
  EXPECT_EQ(Mgr().curDownloadCount, 0);
}

TEST_F(DownloadQueueTest, AFileNameIsOneSegmentOfTheDownloadAddress) {
  // Spaces, "#", "?" and "%" stay in the name instead of ending the path.
  const std::string name = "Forest #1 ?v=2 100%.apk";
  ServePackage(name, Pkg(1), 1000);
  StartServer();
  OpenDevice({{"installSeconds", 0.5}}, CatalogueText({{0, {{1, name, Pkg(1), 0}}}}));
  GameMgr::Instance().Start();
  Mgr().Download(1);
  ASSERT_TRUE(RunUntilState(1, StateType::InstallDone));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{"installApk \"" + dataDir + "/" + name + "\""}));
}

TEST_F(DownloadQueueTest, APackageOfAnotherSourceComesFromItsOwnAddress) {
  testing::WritePackageFile(serverRoot + "/elsewhere/moon.apk", Pkg(5), "1.0", 1000);
  StartServer();
  OpenDevice({{"installSeconds", 0.5}},
             CatalogueText({{0, {{5, "moon.apk", Pkg(5), 1, "", server->BaseUrl() + "/elsewhere/moon.apk"}}}}));
  GameMgr::Instance().Start();
  Mgr().Download(5);
  ASSERT_TRUE(RunUntilState(5, StateType::InstallDone));
  EXPECT_TRUE(ServerWasAskedFor("/elsewhere/moon.apk"));
  EXPECT_FALSE(ServerWasAskedFor("/packages/environmentapks/moon.apk"));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{"installApk \"" + dataDir + "/moon.apk\""}));
  EXPECT_EQ(AnalyticsEvents(), (std::vector<std::string>{"download_success:5", "install_success:m_5"}));
}

TEST_F(DownloadQueueTest, RemovedWhileDownloadingItIsNotBroughtBack) {
  Start({{1, 400'000}, {2, 20'000}, {3, 20'000}}, 1'000'000);
  Mgr().Download(1);
  Mgr().Download(3);
  Mgr().Download(2);
  ASSERT_TRUE(Run([&] { return State(1).downloadingProgress > 0.05f; }));
  Mgr().InitData();  // the rows keep their states
  Mgr().Remove(1);
  Mgr().Remove(3);  // still waiting in the queue
  ASSERT_TRUE(Run([&] { return Mgr().downloadTaskDic.empty() && Mgr().stateDic.contains(2) &&
                               StateOf(2) == StateType::InstallDone; }));
  EXPECT_FALSE(Mgr().sceneDic.contains(1));
  EXPECT_FALSE(Mgr().stateDic.contains(1));
  EXPECT_EQ(Mgr().ListScenes().size(), 1u);
  EXPECT_FALSE(Mgr().sceneDic.contains(3));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall(2)}));
  EXPECT_EQ(Mgr().curDownloadCount, 0);
  EXPECT_FALSE(ServerWasAskedFor("/packages/environmentapks/p3.apk"));
  EXPECT_TRUE(Mgr().downloadQueue.empty());
  // Its file goes with the others at quit.
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/p1.apk"));
  GameMgr::Instance().Quit();
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/p1.apk"));
}

}  // namespace
}  // namespace skyloft
