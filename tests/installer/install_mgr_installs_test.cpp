// The install queue and its automatic loop against the simulated device: one
// installation at a time, the host's result, the delayed file deletion, the
// analytics events, Remove and Quit.
#include <gtest/gtest.h>

#include "installer/game_mgr.h"
#include "engine/io/file_system.h"
#include "installer/analyse_mgr.h"
#include "installer/install_mgr.h"
#include "installer/installer_world.h"
#include "host/java_msg_handler.h"

namespace skyloft {
namespace {

using testing::CatalogueRecord;
using testing::CatalogueText;

class InstallsTest : public testing::InstallerWorld {
 protected:
  // Packages 1, 2 (type 0) and 3 (type 1), their files already downloaded;
  // the install loop running.
  void SetUp() override {
    InstallerWorld::SetUp();
    OpenDevice({{"installSeconds", 1}}, CatalogueText({{0,
                                                        {{1, "one.apk", "com.environment.one", 0},
                                                         {2, "two.apk", "com.environment.two", 0},
                                                         {3, "three.apk", "com.environment.three", 1},
                                                         {4, "four.apk", "com.environment.four", 3}}}}));
    for (const char* name : {"one", "two", "three", "four"}) {
      testing::WritePackageFile(dataDir + "/" + name + ".apk", std::string("com.environment.") + name);
    }
    AnalyseMgr::Instance().Init();
    GameMgr::Instance().running = true;
    Mgr().Init();
  }

  InstallMgr& Mgr() { return InstallMgr::Instance(); }
  StateType StateOf(int32_t id) { return Mgr().stateDic.at(id).stateType; }
  std::string File(const char* name) { return dataDir + "/" + name + ".apk"; }
  std::string InstallCall(const char* name) { return "installApk \"" + File(name) + "\""; }

  // Runs frames until the package reaches `state`; false after 30 seconds of
  // frame-loop time.
  bool RunUntilState(int32_t id, StateType state) {
    const double until = Now() + 30;
    while (Now() < until) {
      if (Mgr().stateDic.contains(id) && StateOf(id) == state) return true;
      Frames(1);
    }
    return false;
  }
};

TEST_F(InstallsTest, OnePackageAtATimeInQueueOrder) {
  Mgr().Install(2);
  Mgr().Install(1);
  EXPECT_EQ(StateOf(2), StateType::WaitForInstall);
  EXPECT_EQ(StateOf(1), StateType::WaitForInstall);
  Frames(1);
  EXPECT_EQ(StateOf(2), StateType::Installing);
  EXPECT_EQ(StateOf(1), StateType::WaitForInstall);
  EXPECT_TRUE(Mgr().isInstalling);
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall("two")}));

  // The second waits for the result of the first, and is handed over in the
  // loop step that follows it (the same frame: the result arrives first).
  while (!Mgr().isInstalling || StateOf(2) != StateType::InstallDone) {
    ASSERT_LT(Now(), 30.0);
    if (StateOf(2) == StateType::Installing) {
      EXPECT_EQ(StateOf(1), StateType::WaitForInstall);
    }
    Frames(1);
  }
  EXPECT_EQ(StateOf(1), StateType::Installing);
  ASSERT_TRUE(RunUntilState(1, StateType::InstallDone));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall("two"), InstallCall("one")}));
  EXPECT_EQ(device->Settings().installed, (std::vector<std::string>{"com.environment.two", "com.environment.one"}));
}

TEST_F(InstallsTest, TheFileGoesTwoSecondsAfterTheResultOnlyForThePackageThatSucceeded) {
  // A download's validator file goes with its package file.
  engine::fs::WriteAllText(File("one") + ".validator", "\"v1\"");
  engine::fs::WriteAllText(File("two") + ".validator", "\"v2\"");
  Mgr().Install(1);
  Mgr().Install(2);
  ASSERT_TRUE(RunUntilState(1, StateType::InstallDone));
  const double done = Now();
  // The next installation starts within the two seconds; its file stays.
  Frames(1);
  EXPECT_EQ(StateOf(2), StateType::Installing);
  engine::FrameLoop::Main().RunFor(1.9 - (Now() - done));
  EXPECT_TRUE(engine::fs::FileExists(File("one")));
  engine::FrameLoop::Main().RunFor(0.2);
  EXPECT_FALSE(engine::fs::FileExists(File("one")));
  EXPECT_FALSE(engine::fs::FileExists(File("one") + ".validator"));
  EXPECT_TRUE(engine::fs::FileExists(File("two")));
  EXPECT_TRUE(engine::fs::FileExists(File("two") + ".validator"));
  ASSERT_TRUE(RunUntilState(2, StateType::InstallDone));
  // Saved after each success.
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/User/SceneDic.data"));
}

TEST_F(InstallsTest, SuccessEventsFollowTheTypeOfThePackage) {
  for (int32_t id : {1, 3, 4}) {
    Mgr().Install(id);
    ASSERT_TRUE(RunUntilState(id, StateType::InstallDone)) << id;
  }
  EXPECT_EQ(AnalyticsEvents(), (std::vector<std::string>{"install_success:1", "install_success:m_3"}));
  EXPECT_EQ(AnalyseMgr::Instance().eventDic.size(), 2u);
}

TEST_F(InstallsTest, AFailedInstallationKeepsTheFileAndCanBeQueuedAgain) {
  engine::fs::WriteAllText(File("one"), "not a package");
  Mgr().Install(1);
  ASSERT_TRUE(RunUntilState(1, StateType::InstallError));
  EXPECT_FALSE(Mgr().isInstalling);
  engine::FrameLoop::Main().RunFor(3);
  EXPECT_TRUE(engine::fs::FileExists(File("one")));
  EXPECT_TRUE(AnalyticsEvents().empty());

  testing::WritePackageFile(File("one"), "com.environment.one");
  Mgr().Install(1);
  ASSERT_TRUE(RunUntilState(1, StateType::InstallDone));
  EXPECT_EQ(HostCalls("installApk").size(), 2u);
}

TEST_F(InstallsTest, ATrueResultBeforeAnyInstallationOnlyEndsTheWait) {
  Mgr().OnInstallDone("true");
  EXPECT_FALSE(Mgr().isInstalling);
  EXPECT_EQ(StateOf(1), StateType::None);
  EXPECT_TRUE(AnalyticsEvents().empty());
}

TEST_F(InstallsTest, AnythingButTrueIsAFailedInstallWithItsReason) {
  struct Case {
    std::optional<std::string> result;
    std::vector<std::string> hostLog;  // the host's log lines before the result
    std::string reason;                // what the row is to say
  };
  const std::vector<Case> cases = {
      {"false", {}, ""},  // no reason: the row's fixed text
      {"false", {"installApk failed: INSTALL_FAILED_INSUFFICIENT_STORAGE"}, "INSTALL_FAILED_INSUFFICIENT_STORAGE"},
      {"false", {"installing", "the package is damaged"}, "the package is damaged"},  // the last line
      {"TRUE", {}, "the headset answered \"TRUE\""},
      {"", {}, "the headset answered \"\""},
      {std::nullopt, {}, "the headset gave no result"},
      {"TRUE", {"installApk failed: no space"}, "no space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result.value_or("(none)") + (c.hostLog.empty() ? "" : " after " + c.hostLog.back()));
    Mgr().Install(1);
    Frames(1);
    ASSERT_EQ(StateOf(1), StateType::Installing);
    for (const auto& line : c.hostLog) JavaMsgHandler::Instance()->JavaLog(line);
    testing::ConsoleCapture console;
    Mgr().OnInstallDone(c.result);
    EXPECT_EQ(StateOf(1), StateType::InstallError);
    EXPECT_EQ(Mgr().InstallErrorReason(1), c.reason);
    EXPECT_TRUE(console.Contains("package 1 not installed", engine::LogType::Warning));
    EXPECT_FALSE(Mgr().isInstalling);
    // The device's own answer still comes; a success clears the reason.
    ASSERT_TRUE(RunUntilState(1, StateType::InstallDone));
    EXPECT_EQ(Mgr().InstallErrorReason(1), "");
    // The installed file goes two seconds later; the next case brings it back.
    engine::FrameLoop::Main().RunFor(2.1);
    testing::WritePackageFile(File("one"), "com.environment.one");
  }
}

TEST_F(InstallsTest, LogLinesOutsideAnInstallAreNoReason) {
  JavaMsgHandler::Instance()->JavaLog("something before any install");
  Mgr().Install(1);
  Frames(1);
  Mgr().OnInstallDone("false");
  EXPECT_EQ(Mgr().InstallErrorReason(1), "");
}

TEST_F(InstallsTest, APackageQueuedTwiceIsHandedToTheHostTwice) {
  Mgr().Install(1);
  Mgr().Install(1);
  ASSERT_TRUE(RunUntil([&] { return HostCalls("installApk").size() == 2; }));
  EXPECT_EQ(StateOf(1), StateType::Installing);
  ASSERT_TRUE(RunUntilState(1, StateType::InstallDone));
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall("one"), InstallCall("one")}));
}

TEST_F(InstallsTest, RemoveWhileInstallingNeitherCrashesNorBringsThePackageBack) {
  Mgr().Install(1);
  Mgr().Install(2);
  Frames(1);
  ASSERT_EQ(StateOf(1), StateType::Installing);
  Mgr().Remove(1);
  Mgr().Remove(2);  // queued, not yet handed over
  ASSERT_TRUE(RunUntil([&] { return !Mgr().isInstalling; }));
  const double result = Now();
  EXPECT_FALSE(Mgr().sceneDic.contains(1));
  EXPECT_FALSE(Mgr().stateDic.contains(1));
  for (auto& info : Mgr().ListScenes()) EXPECT_NE(info.id, 1);
  // The installation itself went through; its file is cleaned up as usual.
  engine::FrameLoop::Main().RunFor(2.1 - (Now() - result));
  EXPECT_FALSE(engine::fs::FileExists(File("one")));
  EXPECT_EQ(AnalyticsEvents(), (std::vector<std::string>{"install_success:1"}));
  // The removed package that was still waiting is not handed to the host.
  engine::FrameLoop::Main().RunFor(2);
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{InstallCall("one")}));
  EXPECT_FALSE(Mgr().stateDic.contains(2));
}

TEST_F(InstallsTest, TheLoopEndsWithTheRunAndQuitClearsThePackageFiles) {
  // Every name that ends in ".apk" goes, ".apk" alone too; nothing else, and
  // nothing in a subfolder.
  for (const char* name : {".apk", "x.apk", "installer.apk"}) engine::fs::WriteAllText(dataDir + "/" + name, "x");
  for (const char* name : {"X.APK", "notes.txt", "x.apk.part", "apk"}) engine::fs::WriteAllText(dataDir + "/" + name, "x");
  engine::fs::CreateDirectories(dataDir + "/sub");
  engine::fs::WriteAllText(dataDir + "/sub/y.apk", "x");
  engine::fs::WriteAllText(File("one") + ".validator", "\"v1\"");
  engine::fs::WriteAllText(dataDir + "/gone.apk.validator", "\"left without its file\"");
  engine::fs::WriteAllText(dataDir + "/notes.validator", "not of a package");
  GameMgr::Instance().Quit();
  EXPECT_FALSE(engine::fs::FileExists(File("one")));
  EXPECT_FALSE(engine::fs::FileExists(File("one") + ".validator"));
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/gone.apk.validator"));
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/notes.validator"));
  for (const char* name : {".apk", "x.apk", "installer.apk"}) EXPECT_FALSE(engine::fs::FileExists(dataDir + "/" + name)) << name;
  for (const char* name : {"X.APK", "notes.txt", "x.apk.part", "apk", "sub/y.apk"}) {
    EXPECT_TRUE(engine::fs::FileExists(dataDir + "/" + name)) << name;
  }
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/User/SceneDic.data"));
  Mgr().Install(2);
  Frames(3);
  EXPECT_EQ(StateOf(2), StateType::WaitForInstall);
  EXPECT_TRUE(HostCalls("installApk").empty());
}

}  // namespace
}  // namespace skyloft
