// The way back into the main app: switching to it, the Sidequest message when
// it is missing (also in place of "home, quit"), quitting after the switch,
// and the reload one second after the user comes back.
#include <gtest/gtest.h>

#include "installer/game_mgr.h"
#include "engine/io/file_system.h"
#include "installer/install_mgr.h"
#include "installer/installer_world.h"
#include "screens/message_panel.h"
#include "ui/ui_mgr.h"

namespace skyloft {
namespace {

using testing::CatalogueRecord;
using testing::CatalogueText;
using testing::ConsoleCapture;

class HandoffTest : public testing::InstallerWorld {
 protected:
  // Opens the simulated device with one kind 0 record and starts the installer, which already
  // performs a first load, so the list holds one scene when this returns with the main app
  // present.
  void Start(bool mainApp) {
    OpenDevice({{"mainApp", mainApp}, {"backSeconds", 3}},
               CatalogueText({{0, {{1, "one.apk", "com.environment.one", 0}}}}));
    GameMgr::Instance().Start();
  }
  InstallMgr& Mgr() { return InstallMgr::Instance(); }
  // Counts since the device was opened include the load made by Start, so tests compare against a
  // number taken beforehand.
  size_t Loads() { return HostCalls("getSceneList").size(); }
};

TEST_F(HandoffTest, TheListIsLoadedAgainOneSecondAfterTheUserComesBack) {
  Start(true);
  ASSERT_EQ(Mgr().ListScenes().size(), 1u);
  Mgr().TurnToMainApp();
  EXPECT_EQ(HostLog().back(), "turnToMainApp");
  EXPECT_TRUE(Mgr().MainAppExists());
  EXPECT_FALSE(Mgr().SidequestExists());
  // Meanwhile the main app publishes another package.
  SetCatalogue(CatalogueText({{0, {{2, "two.apk", "com.environment.two", 0}}}}));

  const size_t loads = Loads();
  double back = -1;
  ConsoleCapture console;
  ASSERT_TRUE(RunUntil([&] {
    // Keeps the time of the first frame with no answer pending; -1 means not seen yet.
    if (back < 0 && device->PendingAnswers() == 0) back = Now();
    return back >= 0;
  }));
  Frames(1);  // the message arrives on the next frame
  // 0.9 s stays short of the one second delay; the further 0.2 s makes 1.1 s and passes it.
  engine::FrameLoop::Main().RunFor(0.9);
  EXPECT_EQ(Loads(), loads);
  engine::FrameLoop::Main().RunFor(0.2);
  EXPECT_EQ(Loads(), loads + 1);
  // Kind 0 adds to the known records, so package 2 joins package 1.
  EXPECT_EQ(Mgr().ListScenes().size(), 2u);
}

TEST_F(HandoffTest, EveryReturnSchedulesItsOwnLoad) {
  Start(true);
  const size_t loads = Loads();
  Mgr().OnBackFromMainApp("");
  // The returns fall at 0 and 0.5 s, so their loads are due at 1.0 and 1.5 s. The checks at 1.05
  // and 1.55 s see one, then two; a timer restarted by the second return would show none at 1.05
  // s.
  engine::FrameLoop::Main().RunFor(0.5);
  Mgr().OnBackFromMainApp(std::nullopt);
  engine::FrameLoop::Main().RunFor(0.55);
  EXPECT_EQ(Loads(), loads + 1);
  engine::FrameLoop::Main().RunFor(0.5);
  EXPECT_EQ(Loads(), loads + 2);
}

TEST_F(HandoffTest, AMissingMainAppIsExplainedInsteadOfSwitchedTo) {
  Start(false);
  ConsoleCapture console;
  Mgr().TurnToMainApp();
  EXPECT_TRUE(console.Contains("main app doesn't exsist", engine::LogType::Log));
  EXPECT_TRUE(HostCalls("turnToMainApp").empty());
  EXPECT_EQ(HostCalls("sidequestExists").size(), 1u);
  EXPECT_FALSE(Mgr().MainAppExists());
}

TEST_F(HandoffTest, HomeAndQuitSwitchesAndEndsTheInstaller) {
  Start(true);
  engine::fs::WriteAllText(dataDir + "/one.apk", "partial");
  Mgr().TurnToMainApp_1();
  EXPECT_EQ(HostCalls("turnToMainApp").size(), 1u);
  EXPECT_FALSE(GameMgr::Instance().running);
  EXPECT_TRUE(engine::FrameLoop::Main().QuitRequested());
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/one.apk"));
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/User/SceneDic.data"));
}

TEST_F(HandoffTest, HomeAndQuitWithoutTheMainAppSaysSoAndStays) {
  Start(false);
  engine::fs::WriteAllText(dataDir + "/one.apk", "partial");
  Mgr().TurnToMainApp_1();
  // The home button's message, and the app stays with its files.
  EXPECT_TRUE(HostCalls("turnToMainApp").empty());
  EXPECT_TRUE(GameMgr::Instance().running);
  EXPECT_FALSE(engine::FrameLoop::Main().QuitRequested());
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/one.apk"));
  ASSERT_TRUE(RunUntil([] {
    auto* message = MyFramework::UIMgr::Instance().GetPanel<MessagePanel>();
    return message && message->CurFrame() != nullptr;
  }));
  EXPECT_EQ(MyFramework::UIMgr::Instance().GetPanel<MessagePanel>()->OpenType(), MsgOpenType::TurnToSidequest);
}

}  // namespace
}  // namespace skyloft
