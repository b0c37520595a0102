// The update panel on its template: the progress text, the frames each call
// and button shows, and the forced update.
#include "screens/update_panel.h"

#include <gtest/gtest.h>

#include "engine/scene/rect_transform.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/image.h"
#include "engine/widgets/text.h"
#include "screens_world.h"
#include "update/update_mgr.h"

namespace skyloft {
namespace {

using testing::ScreensWorld;

TEST(UpdatePanelProgressText, IsTheGeneralFormatOfTheFloatPercentage) {
  const std::vector<std::pair<float, std::string>> cases = {
      {0.0f, "0%"},           {0.5f, "50%"},         {0.25f, "25%"},       {1.0f / 3.0f, "33.33333%"},
      {0.1f, "10%"},          {0.999f, "99.9%"},     {0.12345678f, "12.34568%"}, {1.0f, "100%"},
      {0.0001f, "0.01%"},     {5e-7f, "5E-05%"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(UpdatePanel::ProgressText(value), text) << value;
}

class UpdatePanelTest : public ScreensWorld {
 protected:
  // The panel as start-up shows it, before any call.
  UpdatePanel* ShowPanel() {
    OpenDevice();
    Ui().Show<UpdatePanel>(MyFramework::EUILayer::Bottom);
    return Ui().GetPanel<UpdatePanel>();
  }
  engine::SceneObject* FrameAt(size_t i) { return Ui().GetPanel<UpdatePanel>()->GetSceneObject()->GetChild(i); }
  // Which of update, error and download frames show.
  std::vector<bool> Frames3() { return {FrameAt(0)->ActiveSelf(), FrameAt(1)->ActiveSelf(), FrameAt(2)->ActiveSelf()}; }
  engine::SceneObject* InstallPicture() { return Find(Ui().GetPanel<UpdatePanel>()->GetSceneObject(), "ImgInstall"); }

  void ServeVersion(const std::string& version, bool forced) {
    const std::string dir = serverRoot + "/assets/package_installer/";
    engine::fs::WriteAllText(dir + "Version.json",
                             nlohmann::json{{"versionID", version}, {"forceUpdate", forced}}.dump());
    engine::fs::WriteAllText(dir + "UpdateContent.txt", "<b>Faster</b> downloads");
  }
};

TEST_F(UpdatePanelTest, CallsShowTheirFramesAndLeaveTheOthers) {
  UpdatePanel* panel = ShowPanel();
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(InstallPicture(), nullptr);

  panel->UpdateContent("<b>Faster</b> downloads");
  EXPECT_EQ(Frames3(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(panel->GetUI<engine::RichText>("TxtContent")->GetText(), "<b>Faster</b> downloads");

  FrameAt(2)->SetActive(true);
  panel->ShowError();
  EXPECT_EQ(Frames3(), (std::vector<bool>{true, true, false}));

  panel->UpdateProgress(0.25f);
  EXPECT_FLOAT_EQ(panel->GetUI<engine::Image>("ImgFore")->FillAmount(), 0.25f);
  EXPECT_EQ(panel->GetUI<engine::Text>("TxtProgress")->GetText(), "25%");

  panel->SetInstallImageActive(true);
  EXPECT_NE(InstallPicture(), nullptr);
  panel->SetInstallImageActive(false);
  EXPECT_EQ(InstallPicture(), nullptr);
  EXPECT_EQ(Frames3(), (std::vector<bool>{true, true, false}));
}

TEST_F(UpdatePanelTest, AFailedCheckShowsTheErrorFrameAlone) {
  StartServer();  // no Version.json on it
  ShowPanel();
  UpdateMgr::Instance().Update();
  ASSERT_TRUE(RunUntil([&] { return FrameAt(1)->ActiveSelf(); }));
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, true, false}));
}

TEST_F(UpdatePanelTest, ARetryAfterAFailedDownloadChecksAgainWithoutTheDownloadFrame) {
  ServeVersion("9.9.9", false);  // no installer build of that version on the server
  StartServer();
  ShowPanel();
  UpdateMgr::Instance().Update();
  ASSERT_TRUE(RunUntil([&] { return FrameAt(0)->ActiveSelf(); }));

  TapAt(Find(Ui().GetPanel<UpdatePanel>(), "BtnUpdate"));
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, false, true}));
  ASSERT_TRUE(RunUntil([&] { return FrameAt(1)->ActiveSelf(); }));
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, true, false}));

  TapAt(Find(Ui().GetPanel<UpdatePanel>(), "BtnRetry"));
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, false, false}));
  ASSERT_TRUE(RunUntil([&] { return FrameAt(0)->ActiveSelf(); }));
  EXPECT_EQ(Frames3(), (std::vector<bool>{true, false, false}));
}

TEST_F(UpdatePanelTest, AForcedUpdateCannotBeSkipped) {
  ServeVersion("9.9.9", true);
  StartServer();
  ShowPanel();
  UpdateMgr::Instance().Update();
  ASSERT_TRUE(RunUntil([&] { return FrameAt(0)->ActiveSelf(); }));
  engine::SceneObject* cancel = Find(Ui().GetPanel<UpdatePanel>(), "BtnCancel");
  ASSERT_NE(cancel, nullptr);  // shown, as every other button
  EXPECT_FALSE(cancel->GetComponent<engine::Button>()->Interactable());

  TapAt(cancel);
  Frames(30);
  EXPECT_NE(Ui().GetPanel<UpdatePanel>(), nullptr);
  EXPECT_FALSE(GameMgr::Instance().running);
}

TEST_F(UpdatePanelTest, LaterHidesThePanelAndStartsTheInstaller) {
  ServeVersion("9.9.9", false);
  StartServer();
  ShowPanel();
  engine::fs::WriteAllText(deviceDir + "/catalogue.json", Catalogue(2));
  UpdateMgr::Instance().Update();
  ASSERT_TRUE(RunUntil([&] { return FrameAt(0)->ActiveSelf(); }));

  TapAt(Find(Ui().GetPanel<UpdatePanel>(), "BtnCancel"));
  EXPECT_TRUE(GameMgr::Instance().running);
  ASSERT_TRUE(RunUntil([&] { return !Ui().GetPanel<UpdatePanel>() && Ui().GetPanel<InstallPanel>(); }));
}

}  // namespace
}  // namespace skyloft

namespace skyloft {
namespace {

class UpdateNotesTest : public ScreensWorld {
 protected:
  UpdatePanel* ShowNotes(const std::string& notes) {
    OpenDevice();
    Ui().Show<UpdatePanel>(MyFramework::EUILayer::Bottom);
    auto* panel = Ui().GetPanel<UpdatePanel>();
    panel->UpdateContent(notes);
    return panel;
  }
  engine::Rect RectOf(UpdatePanel* panel, const std::string& name) {
    return engine::GetRectTransform(Find(panel->GetSceneObject(), name))->CanvasRect();
  }
  bool HintShows(UpdatePanel* panel) {
    engine::SceneObject* hint = Find(panel->GetSceneObject(), "ScrollHint");
    return hint && hint->ActiveInHierarchy();
  }
};

TEST_F(UpdateNotesTest, LongNotesScrollToTheirLastLineAndNoFurtherWithAHint) {
  std::string notes = "<b>Version 2</b>";
  for (int i = 1; i <= 30; ++i) notes += "\nLine " + std::to_string(i) + " of what changed";
  UpdatePanel* panel = ShowNotes(notes);
  const engine::Rect view = RectOf(panel, "Viewport");
  EXPECT_TRUE(HintShows(panel));
  const float hintAtTop = RectOf(panel, "ScrollHint").YMax();
  // Far past the end: the text's box stops with its bottom at the view's.
  engine::EventSystem::Current().Scroll(view.Center(), {0, -100000});
  const engine::Rect text = RectOf(panel, "TxtContent");
  EXPECT_NEAR(text.YMin(), view.YMin(), 1.0f);
  EXPECT_GT(text.height, view.height * 2);
  // The hint moved down with the notes, and stays inside the view.
  const engine::Rect hint = RectOf(panel, "ScrollHint");
  EXPECT_LT(hint.YMax(), hintAtTop);
  EXPECT_NEAR(hint.YMin(), view.YMin(), 1.0f);
}

TEST_F(UpdateNotesTest, ShortNotesDoNotScrollAndShowNoHint) {
  UpdatePanel* panel = ShowNotes("<b>Version 2</b>\nBetter in every way.");
  const engine::Rect view = RectOf(panel, "Viewport");
  EXPECT_FALSE(HintShows(panel));
  engine::EventSystem::Current().Scroll(view.Center(), {0, -1000});
  EXPECT_NEAR(RectOf(panel, "TxtContent").YMax(), view.YMax(), 1.0f);
}

}  // namespace
}  // namespace skyloft
