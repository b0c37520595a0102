// The message panel's two variants and the guidance screen, on their
// templates.
#include "screens/message_panel.h"

#include <gtest/gtest.h>

#include "data/binary_data_mgr.h"
#include "engine/io/file_system.h"
#include "engine/widgets/event_system.h"
#include "screens/guidence_main_panel.h"
#include "screens_world.h"

namespace skyloft {
namespace {

using testing::ScreensWorld;

class MessagePanelTest : public ScreensWorld {
 protected:
  MessagePanel* Message() { return Ui().GetPanel<MessagePanel>(); }
  bool FrameShown(size_t i) { return Message()->GetSceneObject()->GetChild(i)->ActiveSelf(); }
  bool Gone() {
    return RunUntil([&] { return !Message(); });
  }
  void ShowAgain(MsgOpenType type) {
    Ui().ShowAsync<MessagePanel>(MyFramework::EUILayer::Top, [type](MessagePanel* p) { p->UpdatePanel(type); });
    ASSERT_TRUE(RunUntil([&] { return Message() != nullptr; }));
  }
};

TEST_F(MessagePanelTest, WithTheMainAppTheGuidanceShowsAndCanBeDismissedForGood) {
  StartInstaller();
  ASSERT_NE(Message(), nullptr);
  EXPECT_FALSE(FrameShown(0));
  EXPECT_TRUE(FrameShown(1));
  EXPECT_EQ(Message()->OpenType(), MsgOpenType::Guidence);

  const std::string stored = dataDir + "/User/DontAgain.data";
  ASSERT_FALSE(engine::fs::FileExists(stored));
  engine::SceneObject* gotIt = Find(Message(), "BtnGotIt_Guidence");
  TapAt(gotIt);
  auto& dic = InstallMgr::Instance().DontShowAgainDic();
  EXPECT_EQ(dic, (DontShowAgainMap{{MsgOpenType::Guidence, true}}));
  // Stored at once: a user who leaves through the system before the next
  // save does not see the message again at the next start.
  EXPECT_EQ(MyFramework::BinaryDataMgr::Instance().LoadData<DontShowAgainMap>(InstallMgr::kDontAgainFile), dic);
  // The fade-out runs; a second click meanwhile changes nothing.
  Message()->OnClick("BtnGotIt_Guidence");
  EXPECT_EQ(dic, (DontShowAgainMap{{MsgOpenType::Guidence, true}}));
  EXPECT_TRUE(Gone());

  // Asked again, the panel is placed and hides itself at once, no frame on.
  ShowAgain(MsgOpenType::Guidence);
  EXPECT_FALSE(FrameShown(0));
  EXPECT_FALSE(FrameShown(1));
  EXPECT_EQ(Message()->CurFrame(), nullptr);
  EXPECT_TRUE(Gone());
}

TEST_F(MessagePanelTest, WithoutTheMainAppTheStoreMessageShowsAndRecordsNothing) {
  StartInstaller({{"mainApp", false}});
  EXPECT_TRUE(FrameShown(0));
  EXPECT_FALSE(FrameShown(1));

  TapAt(Find(Message(), "BtnClose"));
  EXPECT_TRUE(Gone());
  EXPECT_TRUE(HostCalls("turnToStore").empty());

  ShowAgain(MsgOpenType::TurnToSidequest);
  EXPECT_TRUE(FrameShown(0));
  TapAt(Find(Message(), "BtnTurnToSidequest"));
  EXPECT_EQ(HostCalls("turnToStore").size(), 1u);
  EXPECT_TRUE(Gone());
  EXPECT_TRUE(InstallMgr::Instance().DontShowAgainDic().empty());
}

TEST_F(MessagePanelTest, AStoreMessageRecordedAsSeenIsPlacedAndHidesItself) {
  // "DontAgain" holds the store variant (from an earlier build, say).
  InstallMgr::Instance().SetDontShowAgainDic(DontShowAgainMap{{MsgOpenType::TurnToSidequest, true}});
  InstallMgr::Instance().Save();
  ASSERT_TRUE(engine::fs::FileExists(dataDir + "/User/DontAgain.data"));

  // At start (Init reads the file again): placed, then hidden within the
  // same frame, no frame shown.
  OpenDevice({{"mainApp", false}}, Catalogue(3));
  GameMgr::Instance().Start();
  ASSERT_TRUE(RunUntil([&] { return Message() != nullptr; }));
  EXPECT_EQ(Message()->OpenType(), MsgOpenType::TurnToSidequest);
  EXPECT_EQ(Message()->CurFrame(), nullptr);
  EXPECT_FALSE(FrameShown(0));
  EXPECT_FALSE(FrameShown(1));
  EXPECT_TRUE(Gone());

  // On the way to the missing main app: the same.
  InstallMgr::Instance().TurnToMainApp();
  ASSERT_TRUE(RunUntil([&] { return Message() != nullptr; }));
  EXPECT_EQ(Message()->CurFrame(), nullptr);
  EXPECT_TRUE(Gone());
  EXPECT_TRUE(HostCalls("turnToStore").empty());
}

TEST_F(MessagePanelTest, EscapeUsesTheCloseButtonOfTheMessageOnTopAndTabStaysInIt) {
  StartInstaller({{"mainApp", false}});
  ASSERT_NE(Message(), nullptr);
  auto& events = engine::EventSystem::Current();
  // Tab goes through the message's controls only, not the list below it.
  for (int i = 0; i < 6; ++i) {
    events.MoveSelection(1);
    engine::SceneObject* selected = events.CurrentSelected();
    ASSERT_NE(selected, nullptr);
    bool inMessage = false;
    for (engine::SceneObject* o = selected; o; o = o->Parent()) inMessage |= o == Message()->GetSceneObject();
    EXPECT_TRUE(inMessage) << selected->Name();
  }
  events.Cancel();
  EXPECT_TRUE(Gone());
  EXPECT_TRUE(HostCalls("turnToStore").empty());
  // With no message on top Escape does nothing.
  events.Cancel();
  EXPECT_EQ(Message(), nullptr);
}

TEST_F(MessagePanelTest, ToggleChangesNothingAndHidingTakesTheFrameDown) {
  StartInstaller();
  MessagePanel* panel = Message();
  panel->OnToggle("TogDontAgain", true);
  EXPECT_TRUE(FrameShown(1));
  EXPECT_TRUE(InstallMgr::Instance().DontShowAgainDic().empty());

  engine::SceneObject* frame = panel->CurFrame();
  ASSERT_NE(frame, nullptr);
  Ui().Hide<MessagePanel>();
  EXPECT_FALSE(frame->ActiveSelf());  // at the start of the hide, before the fade
}

TEST_F(MessagePanelTest, OverAnEmptyListTheGuidanceScreenShowsWithoutTheWelcome) {
  StartServer();
  OpenDevice();  // the main app has left no catalogue
  GameMgr::Instance().Start();
  ASSERT_TRUE(RunUntil([&] { return Ui().GetPanel<GuidenceMainPanel>() && Message(); }));
  auto* guidance = Ui().GetPanel<GuidenceMainPanel>();
  // The welcome is placed and goes at once, no frame shown and nothing
  // recorded: the guidance screen is the one message, and takes the taps.
  EXPECT_EQ(Message()->CurFrame(), nullptr);
  EXPECT_TRUE(Gone());
  EXPECT_TRUE(InstallMgr::Instance().DontShowAgainDic().empty());
  guidance->OnClick("BtnRefresh");
  Frames(30);
  ASSERT_EQ(Ui().GetPanel<GuidenceMainPanel>(), guidance);
  TapAt(Find(guidance, "BtnClose"));
  EXPECT_TRUE(RunUntil([&] { return !Ui().GetPanel<GuidenceMainPanel>(); }));
}

}  // namespace
}  // namespace skyloft
