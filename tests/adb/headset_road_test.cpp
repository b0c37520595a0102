// The installer on a headset over adb (the stand-in adb): the catalogue and
// the installed packages from the headset, the download, the install onto
// the headset, the hand-off to the main app and the reload; and what happens
// when an install fails, hangs, or the headset goes away.
#include <gtest/gtest.h>

#include "adb/headset_world.h"
#include "host/java_msg_handler.h"
#include "installer/game_mgr.h"
#include "installer/install_mgr.h"
#include "engine/widgets/text.h"
#include "screens/guidence_main_panel.h"
#include "screens/install_panel.h"
#include "ui/ui_mgr.h"
#include "update/update_mgr.h"

namespace skyloft {
namespace {

using testing::CatalogueText;

class HeadsetRoadTest : public testing::HeadsetWorld {
 protected:
  // Two packages offered, the lake already on the headset.
  void TwoPackages() {
    ServePackage("forest.apk", "com.environment.forest", 50'000);
    StartServer();
    PublishCatalogue(CatalogueText({{0,
                                     {{12, "forest.apk", "com.environment.forest"},
                                      {13, "lake.apk", "com.environment.lake"}}}}));
    SetHeadset("packages", "com.corvel.skyloft\ncom.environment.lake 1.0\ncom.corvel.skyloft.installer 1.0.0\n");
  }
  StateType State(int id) { return InstallMgr::Instance().stateDic.at(id).stateType; }
  InstallPanel* Panel() { return MyFramework::UIMgr::Instance().GetPanel<InstallPanel>(); }
  std::string Hint() { return Panel()->GetUI<engine::Text>("TxtHint")->GetText(); }
};

TEST_F(HeadsetRoadTest, CatalogueDownloadInstallHandOffAndReload) {
  TwoPackages();
  Connect();
  EXPECT_EQ(headset->PackageVersionName(), "1.0.0");
  GameMgr::Instance().Start();
  auto& mgr = InstallMgr::Instance();
  ASSERT_EQ(mgr.ListScenes().size(), 2u);
  EXPECT_EQ(State(13), StateType::InstallDone);
  EXPECT_EQ(State(12), StateType::None);

  mgr.Download(12);
  ASSERT_TRUE(Pump([&] { return State(12) == StateType::InstallDone; }));
  // adb installed the downloaded file onto the headset, where it now is.
  bool installed = false;
  for (auto& call : AdbCalls()) {
    if (call.size() >= 3 && call[2] == "install") {
      EXPECT_EQ(call, (std::vector<std::string>{"-s", "SKY0001", "install", "-r", dataDir + "/forest.apk"}));
      installed = true;
    }
  }
  EXPECT_TRUE(installed);
  EXPECT_EQ(Packages().back(), "com.environment.forest 1.0");
  EXPECT_EQ(AnalyticsEvents(), (std::vector<std::string>{"download_success:12", "install_success:12"}));

  // The hand-off starts the main app; the list then loads again from the
  // headset and keeps both packages as installed.
  const int catalogueReads = ShellLinesStarting("cat ");
  mgr.TurnToMainApp();
  ASSERT_TRUE(Pump([&] { return ShellLinesStarting("monkey -p com.corvel.skyloft") == 1; }));
  ASSERT_TRUE(Pump([&] { return ShellLinesStarting("cat ") > catalogueReads; }));
  // The reload comes a second after the return.
  engine::FrameLoop::Main().RunFor(1.5);
  EXPECT_EQ(mgr.ListScenes().size(), 2u);
  EXPECT_EQ(State(12), StateType::InstallDone);
  EXPECT_EQ(State(13), StateType::InstallDone);
  EXPECT_TRUE(mgr.localScenes.Contains("com.environment.forest"));
}

TEST_F(HeadsetRoadTest, AFailedOrHungInstallAnswersFalseWithTheReason) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    double limit;
    const char* reason;
  };
  for (const Case& c : {Case{"refused", "fail-install", "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]", 600,
                             "INSTALL_FAILED_INSUFFICIENT_STORAGE"},
                        Case{"hangs", "hang", "install", 1, "did not finish within 1 s"}}) {
    SCOPED_TRACE(c.name);
    TwoPackages();
    SetHeadset(c.file, c.text);
    settings.installSeconds = c.limit;
    testing::ConsoleCapture console;
    Connect();
    GameMgr::Instance().Start();
    auto& mgr = InstallMgr::Instance();
    mgr.Download(12);
    ASSERT_TRUE(Pump([&] { return State(12) == StateType::InstallError; }));
    EXPECT_FALSE(mgr.isInstalling);
    EXPECT_TRUE(console.Contains("java log : installApk failed", engine::LogType::Log));
    EXPECT_TRUE(console.Contains(c.reason, engine::LogType::Log));
    EXPECT_EQ(Packages().size(), 3u);
    // The next case starts afresh.
    TearDown();
    SetUp();
  }
}

TEST_F(HeadsetRoadTest, AnUnpluggedHeadsetFailsEveryOperationAndSaysSoOnce) {
  TwoPackages();
  Connect();
  GameMgr::Instance().Start();
  auto& mgr = InstallMgr::Instance();
  testing::ConsoleCapture console;
  SetHeadset("state", "none");
  mgr.Download(12);
  ASSERT_TRUE(Pump([&] { return State(12) == StateType::InstallError; }));
  EXPECT_TRUE(console.Contains("no devices/emulators found", engine::LogType::Log));

  // The hand-off finds nothing to start; the reload finds no headset.
  mgr.TurnToMainApp();
  ASSERT_TRUE(Pump([&] { return headset->Snapshot().gone && headset->PendingWork() == 0; }));
  engine::FrameLoop::Main().RunFor(1.5);
  EXPECT_FALSE(JavaMsgHandler::Instance()->CallJava<bool>("mainAppExists"));
  EXPECT_TRUE(JavaMsgHandler::Instance()->CallJava<std::vector<std::string>>("getInstalledApplications").empty());
  EXPECT_FALSE(JavaMsgHandler::Instance()->CallJava<std::optional<std::string>>("getSceneList"));
  // The list that loads next says why it is empty.
  mgr.InitData();  // what "BtnRefresh" does
  EXPECT_EQ(Hint(), InstallPanel::kDeviceGoneHint);
  // The readings made while it is gone fail quietly: the loss was told once.
  ASSERT_TRUE(Pump([&] { return headset->PendingWork() == 0; }));
  engine::FrameLoop::Main().RunFor(2 * adb::AdbHeadset::kRetrySeconds);
  ASSERT_TRUE(Pump([&] { return headset->PendingWork() == 0; }));
  size_t goneLines = 0;
  for (auto& m : console.Messages()) goneLines += m.text.find("is gone") != std::string::npos;
  EXPECT_EQ(goneLines, 1u);
  EXPECT_TRUE(headset->Snapshot().gone);

  // A message of the data folder on the hint line stays behind the notice
  // and alone once the headset is back.
  const std::string writeFailure = std::string(GameMgr::kWriteFailureHint) + "disk full";
  Panel()->SetHint(writeFailure);
  EXPECT_EQ(Hint(), std::string(InstallPanel::kDeviceGoneHint) + "  " + writeFailure);

  // Plugged in again, it is read again in the background, and the next load
  // of the list is the headset's again.
  SetHeadset("state", "device");
  ASSERT_TRUE(Pump([&] { return !headset->Snapshot().gone; }));
  EXPECT_TRUE(headset->Snapshot().mainApp);
  EXPECT_TRUE(console.Contains("answers again", engine::LogType::Log));
  mgr.InitData();  // what "BtnRefresh" does
  EXPECT_EQ(mgr.ListScenes().size(), 2u);
  EXPECT_EQ(State(13), StateType::InstallDone);
  EXPECT_EQ(Hint(), writeFailure);
}

TEST_F(HeadsetRoadTest, AHeadsetUnpluggedWhileIdleIsToldByTheListAfterTheNextReading) {
  TwoPackages();
  Connect();
  GameMgr::Instance().Start();
  auto& mgr = InstallMgr::Instance();
  ASSERT_TRUE(Pump([&] { return Panel() != nullptr && headset->PendingWork() == 0; }));
  const std::string tip = Hint();
  EXPECT_NE(tip.find("Tip"), std::string::npos) << tip;

  // Nothing has failed yet: the load answers from the last reading and has
  // the headset read again, which finds it gone.
  SetHeadset("state", "none");
  mgr.InitData();
  EXPECT_EQ(Hint(), tip);
  ASSERT_TRUE(Pump([&] { return headset->PendingWork() == 0; }));
  EXPECT_FALSE(headset->DeviceReachable());
  mgr.InitData();
  EXPECT_EQ(Hint(), InstallPanel::kDeviceGoneHint);
  // Nor is the guidance about the main app's list shown over it.
  engine::FrameLoop::Main().RunFrames(3);
  EXPECT_FALSE(MyFramework::UIMgr::Instance().IsShow<GuidenceMainPanel>());
}

TEST_F(HeadsetRoadTest, AWifiHeadsetThatSleptIsConnectedAgainAndTheHintSaysSo) {
  ServePackage("forest.apk", "com.environment.forest", 50'000);
  StartServer();
  const std::string wifi = "headsets/127.0.0.5:5555/";
  SetHeadset(wifi + "transport", "wifi");
  SetHeadset(wifi + "packages", "com.corvel.skyloft\n");
  SetHeadset(wifi + "files" + testing::kCataloguePath,
             CatalogueText({{0, {{12, "forest.apk", "com.environment.forest"}}}}));
  settings.serial = "127.0.0.5:5555";
  // Not connected yet: the host connects first.
  Connect();
  EXPECT_TRUE(headset->DeviceReconnects());
  GameMgr::Instance().Start();
  auto& mgr = InstallMgr::Instance();
  ASSERT_TRUE(Pump([&] { return Panel() != nullptr && headset->PendingWork() == 0; }));
  ASSERT_EQ(mgr.ListScenes().size(), 1u);
  auto connects = [&] {
    int n = 0;
    for (const auto& call : AdbCalls()) n += call == std::vector<std::string>{"connect", "127.0.0.5:5555"};
    return n;
  };
  EXPECT_EQ(connects(), 1);

  // It sleeps for a second: its connection drops, and the list says that it
  // is being connected again.
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  SetHeadset(wifi + "away-until", std::to_string(now + 1.0));
  mgr.InitData();
  ASSERT_TRUE(Pump([&] { return !headset->DeviceReachable() && headset->PendingWork() == 0; }));
  mgr.InitData();
  EXPECT_EQ(Hint(), InstallPanel::kDeviceAwayHint);

  // Awake again, it is connected again by the readings while it is gone,
  // with nobody doing anything.
  ASSERT_TRUE(Pump([&] { return headset->DeviceReachable(); }));
  EXPECT_GE(connects(), 2);
  mgr.InitData();
  EXPECT_EQ(mgr.ListScenes().size(), 1u);
  EXPECT_EQ(Hint().find("does not answer"), std::string::npos) << Hint();
}

TEST_F(HeadsetRoadTest, TheUpdateCheckUsesTheInstallersVersionOnTheHeadset) {
  // Without the installer on the headset there is no version of the app,
  // and the update is offered even when the server names this build; a
  // headset that stopped answering has said nothing of its installer, and
  // the list opens (telling it is gone) without an offer.
  struct Case {
    const char* name;
    const char* installerLine;
    const char* remote;
    bool starts;
    const char* logged;
    bool hangs = false;
  };
  for (const Case& c : {Case{"equal", "com.corvel.skyloft.installer 1.4.0\n", "1.4.0", true, "local version code:1.4.0"},
                        Case{"older", "com.corvel.skyloft.installer 1.3.0\n", "1.4.0", false, "local version code:1.3.0"},
                        Case{"not installed", "", SKYLOFT_VERSION, false, "local version code:none"},
                        Case{"does not answer", "com.corvel.skyloft.installer 1.3.0\n", "1.4.0", true,
                             "local version code:unknown", true}}) {
    SCOPED_TRACE(c.name);
    StartServer();
    engine::fs::WriteAllText(serverRoot + "/assets/package_installer/Version.json",
                             std::string(R"({"versionID": ")") + c.remote + "\"}");
    engine::fs::WriteAllText(serverRoot + "/assets/package_installer/UpdateContent.txt", "notes");
    SetHeadset("packages", std::string("com.corvel.skyloft\n") + c.installerLine);
    testing::ConsoleCapture console;
    settings.querySeconds = 1;
    Connect();
    if (c.hangs) {
      SetHeadset("hang", "all");
      JavaMsgHandler::Instance()->CallJava<std::optional<std::string>>("getSceneList");  // read again
      ASSERT_TRUE(Pump([&] { return !headset->DeviceReachable(); }));
    }
    UpdateMgr::Instance().Update();
    // Started, or on to the notes that offer the update.
    ASSERT_TRUE(Pump([&] {
      return GameMgr::Instance().running || console.Contains("getting update content", engine::LogType::Log);
    }));
    EXPECT_EQ(GameMgr::Instance().running, c.starts);
    EXPECT_TRUE(console.Contains(c.logged, engine::LogType::Log));
    TearDown();
    SetUp();
  }
}

TEST_F(HeadsetRoadTest, AHungQueryIsNoAnswerAtItsLimitAndNoFrameWaits) {
  TwoPackages();
  settings.querySeconds = 1;
  Connect();
  JavaMsgHandler::Instance();
  testing::ConsoleCapture console;
  // Every command from now on hangs; the hand-off reads the headset again.
  SetHeadset("hang", "all");
  JavaMsgHandler::Instance()->CallJava("turnToMainApp");
  // Frames go on while adb hangs, and the queries answer from the last
  // reading at once.
  engine::FrameLoop::Main().RunFrames(30);
  EXPECT_GT(headset->PendingWork(), 0);
  EXPECT_TRUE(JavaMsgHandler::Instance()->CallJava<bool>("mainAppExists"));

  ASSERT_TRUE(Pump([&] { return headset->PendingWork() == 0; }));
  engine::FrameLoop::Main().RunFrames(2);  // the host's messages
  EXPECT_FALSE(JavaMsgHandler::Instance()->CallJava<bool>("mainAppExists"));
  EXPECT_FALSE(JavaMsgHandler::Instance()->CallJava<bool>("sidequestExists"));
  EXPECT_TRUE(JavaMsgHandler::Instance()->CallJava<std::vector<std::string>>("getInstalledApplications").empty());
  EXPECT_FALSE(JavaMsgHandler::Instance()->CallJava<std::optional<std::string>>("getSceneList"));
  EXPECT_EQ(headset->PackageVersionName(), std::nullopt);
  // A query that ran out of time is no answer: the headset counts as gone,
  // as an unplugged one, and is read again until it answers.
  EXPECT_FALSE(headset->DeviceReachable());
  EXPECT_TRUE(console.Contains("does not answer", engine::LogType::Error));
  EXPECT_TRUE(console.Contains("did not finish within 1 s", engine::LogType::Error));
  EXPECT_TRUE(console.Contains("java log : turnToMainApp failed", engine::LogType::Log));
  SetHeadset("hang", "");
  ASSERT_TRUE(Pump([&] { return headset->DeviceReachable(); }));
  EXPECT_TRUE(JavaMsgHandler::Instance()->CallJava<bool>("mainAppExists"));
}

TEST_F(HeadsetRoadTest, AnAnswerWithoutEndIsAFailedQueryWithItsReason) {
  struct Case {
    const char* misbehaviour;
    const char* reason;
    size_t installed;   // packages the reading found
    bool catalogue;     // whether it found the catalogue
  };
  for (const Case& c : {Case{"endless-list", "the package list: adb shell: ", 0, true},
                        Case{"endless-catalogue", "the catalogue on the headset counts as none: adb exec-out: ", 3,
                             false}}) {
    SCOPED_TRACE(c.misbehaviour);
    TwoPackages();
    SetHeadset("misbehave", c.misbehaviour);
    testing::ConsoleCapture console;
    Connect();
    EXPECT_TRUE(headset->DeviceReachable());
    EXPECT_EQ(headset->Snapshot().installed.size(), c.installed);
    EXPECT_EQ(headset->Snapshot().catalogue.has_value(), c.catalogue);
    EXPECT_TRUE(console.Contains(c.reason, engine::LogType::Warning));
    EXPECT_TRUE(console.Contains("printed more than", engine::LogType::Warning));
    // The rest of the reading went on.
    EXPECT_TRUE(headset->Snapshot().mainApp);
    EXPECT_EQ(headset->PackageVersionName(), "1.0.0");
    TearDown();
    SetUp();
  }

  // Later, a package list without end leaves the last one read standing:
  // what is installed is unknown, not nothing.
  TwoPackages();
  Connect();
  ASSERT_EQ(headset->Snapshot().installed.size(), 3u);
  SetHeadset("misbehave", "endless-list");
  JavaMsgHandler::Instance()->CallJava<std::optional<std::string>>("getSceneList");  // read again
  ASSERT_TRUE(Pump([&] { return headset->PendingWork() == 0; }));
  engine::FrameLoop::Main().RunFrames(2);
  EXPECT_EQ(headset->Snapshot().installed.size(), 3u);
  EXPECT_TRUE(headset->DeviceReachable());
}

TEST_F(HeadsetRoadTest, ACatalogueWithShellWordsReachesNoCommandLine) {
  const std::string hostile[] = {"com.environment.a;reboot", "$(reboot)", "com.environment.b rm -rf /",
                                 "`id`.apk", "forest.apk; reboot", "a|b"};
  std::vector<testing::CatalogueRecord> records;
  // Plain file names (served, so they download and install) with hostile
  // package ids first, then hostile file names with plain ids.
  int id = 20;
  std::vector<int> served;
  for (const auto& word : hostile) {
    const std::string file = "ok" + std::to_string(id) + ".apk";
    ServePackage(file, "com.environment.ok" + std::to_string(id));
    records.push_back({id, file, word});
    served.push_back(id++);
  }
  for (const auto& word : hostile) {
    records.push_back({id, word, "com.environment.ok" + std::to_string(id)});
    ++id;
  }
  StartServer();
  PublishCatalogue(CatalogueText({{0, records}}));
  SetHeadset("packages", "com.corvel.skyloft\n");
  Connect();
  GameMgr::Instance().Start();
  auto& mgr = InstallMgr::Instance();
  ASSERT_EQ(mgr.ListScenes().size(), records.size());
  mgr.DownloadAll();
  ASSERT_TRUE(Pump([&] {
    for (int i : served) {
      if (mgr.stateDic.at(i).stateType != StateType::InstallDone) return false;
    }
    return headset->PendingWork() == 0;
  }));
  mgr.TurnToMainApp();
  ASSERT_TRUE(Pump([&] { return ShellLinesStarting("monkey") == 1 && headset->PendingWork() == 0; }));

  EXPECT_FALSE(engine::fs::FileExists(headsetDir + "/injected.log"));
  for (const auto& line : ShellLines()) {
    for (const auto& word : hostile) EXPECT_EQ(line.find(word), std::string::npos) << line;
  }
  for (const auto& call : AdbCalls()) {
    for (const auto& arg : call) {
      for (const auto& word : hostile) EXPECT_EQ(arg.find(word), std::string::npos) << arg;
    }
  }
}

TEST_F(HeadsetRoadTest, SelfInstallAnswersAndTheNewVersionIsTheApps) {
  SetHeadset("packages", "com.corvel.skyloft\ncom.corvel.skyloft.installer 1.0.0\n");
  Connect();
  JavaMsgHandler::Instance();
  int checks = 0;
  headset->SetAfterSelfInstall([&] { ++checks; });
  std::vector<std::string> answers;
  HostMessageRoutes::selfUpdateDone = [&](const std::optional<std::string>& r) { answers.push_back(r.value_or("")); };
  const std::string build = dataDir + "/installer.apk";
  testing::WritePackageFile(build, "com.corvel.skyloft.installer", "1.1.0");
  JavaMsgHandler::Instance()->CallJava("installSelf", {build});
  ASSERT_TRUE(Pump([&] { return checks == 1; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"true"}));
  EXPECT_EQ(engine::android::Player::AppVersionName(), "1.1.0");

  // A build that is not a package: "false", and no second check.
  engine::fs::WriteAllText(build, "not a package");
  JavaMsgHandler::Instance()->CallJava("installSelf", {build});
  ASSERT_TRUE(Pump([&] { return answers.size() == 2 && headset->PendingWork() == 0; }));
  EXPECT_EQ(answers.back(), "false");
  EXPECT_EQ(checks, 1);
}

TEST_F(HeadsetRoadTest, TurnsToTheStoreAndListOnlyThroughSetIntents) {
  SetHeadset("packages", "com.corvel.skyloft\ncom.store.app\n");
  settings.envListIntent = "com.corvel.skyloft.ENV_LIST";
  Connect();
  testing::ConsoleCapture console;
  EXPECT_TRUE(JavaMsgHandler::Instance()->CallJava<bool>("sidequestExists"));
  JavaMsgHandler::Instance()->CallJava("turnToStore");
  JavaMsgHandler::Instance()->CallJava("turnToEnvList");
  JavaMsgHandler::Instance()->CallJava("turnToUnSources");
  ASSERT_TRUE(Pump([&] { return headset->PendingWork() == 0; }));
  EXPECT_TRUE(console.Contains("no intent is set for the store", engine::LogType::Warning));
  std::vector<std::string> starts;
  for (auto& l : ShellLines()) {
    if (l.rfind("am start", 0) == 0) starts.push_back(l);
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"am start -a com.corvel.skyloft.ENV_LIST",
                                              "am start -a android.settings.MANAGE_UNKNOWN_APP_SOURCES"}));
}

}  // namespace
}  // namespace skyloft

namespace skyloft {
namespace {

class HeadsetCatalogueTest : public testing::HeadsetWorld {};

TEST_F(HeadsetCatalogueTest, FromTheHeadsetOrALocalFileAndNoneWhenNotJson) {
  const std::string json = R"({"installDic": {}})";
  struct Case {
    const char* name;
    std::optional<std::string> onHeadset;
    std::optional<std::string> local;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"on the headset", json, std::nullopt, json},
      {"missing", std::nullopt, std::nullopt, std::nullopt},
      {"not JSON", std::string("PK\x03\x04 binary"), std::nullopt, std::nullopt},
      {"a local file instead", std::string("{\"other\": 1}"), json, json},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RemoveTree(headsetDir + "/files");
    if (c.onHeadset) PublishCatalogue(*c.onHeadset);
    settings.localCatalogue.reset();
    if (c.local) {
      settings.localCatalogue = dataDir + "/local.json";
      engine::fs::WriteAllText(*settings.localCatalogue, *c.local);
    }
    Connect();
    EXPECT_EQ(JavaMsgHandler::Instance()->CallJava<std::optional<std::string>>("getSceneList"), c.expected);
    // The load has the headset read again: that reading ends before the next case.
    ASSERT_TRUE(headset->WaitForCommands(30));
    EXPECT_EQ(ShellLinesStarting("cat ") > 0, !c.local);
    if (engine::fs::FileExists(headsetDir + "/shell.log")) engine::fs::DeleteFile(headsetDir + "/shell.log");
  }
}

}  // namespace
}  // namespace skyloft
