// The update panel on its template: the progress text, the frames each call
// and button shows, and the forced update.
#include "screens/update_panel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/net/web_request.h"
#include "engine/scene/rect_transform.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/image.h"
#include "engine/widgets/text.h"
#include "screens_world.h"
#include "support/silent_server.h"
#include "update/update_mgr.h"

namespace skyloft {
namespace {

using testing::ScreensWorld;

// The value is multiplied by 100 and written with at most seven significant digits and no trailing
// zeros: one third gives 33.33333, and 0.12345678 gives 12.34568 after rounding. Very small
// results change to exponent form, so 5e-7 becomes 5E-05, while 0.0001 still reads 0.01.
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
  UpdatePanel* ShowPanel(nlohmann::ordered_json device = nlohmann::ordered_json::object()) {
    OpenDevice(device);
    Ui().Show<UpdatePanel>(MyFramework::EUILayer::Bottom);
    return Ui().GetPanel<UpdatePanel>();
  }
  engine::SceneObject* FrameAt(size_t i) { return Ui().GetPanel<UpdatePanel>()->GetSceneObject()->GetChild(i); }
  // Which of update, error and download frames show.
  std::vector<bool> Frames3() { return {FrameAt(0)->ActiveSelf(), FrameAt(1)->ActiveSelf(), FrameAt(2)->ActiveSelf()}; }
  // The error frame's title and the line below it.
  std::pair<std::string, std::string> ErrorTexts() {
    auto text = [&](const char* name) {
      return FrameAt(1)->FindDescendant(name)->GetComponent<engine::Text>()->GetText();
    };
    return {text("TxtTitle"), text("TxtBody")};
  }
  engine::SceneObject* InstallPicture() { return Find(Ui().GetPanel<UpdatePanel>()->GetSceneObject(), "ImgInstall"); }

  // Writes the version document and the notes together. It may also be called while the server is
  // running: a later check then gets the new files, which the retry tests rely on.
  void ServeVersion(const std::string& version, bool forced) {
    const std::string dir = serverRoot + "/assets/package_installer/";
    engine::fs::WriteAllText(dir + "Version.json",
                             nlohmann::json{{"versionID", version}, {"forceUpdate", forced}}.dump());
    engine::fs::WriteAllText(dir + "UpdateContent.txt", "<b>Faster</b> downloads");
  }
  void TapPanel(const std::string& button) { TapAt(Find(Ui().GetPanel<UpdatePanel>(), button)); }
  // Serves version 9.9.9 and its build (`body` empty: one the device can
  // install), shows the panel and taps "BtnUpdate" once the notes are up.
  void AcceptUpdate(const std::string& body) {
    // The served version differs from the device's 1.0 below, which is what makes the check offer
    // an update. The build's file name carries the same version and has to match it.
    ServeVersion("9.9.9", false);
    const std::string build = serverRoot + "/assets/package_installer/skyloft_installer_release_9.9.9.apk";
    if (body.empty()) {
      testing::WritePackageFile(build, "com.corvel.skyloft.installer", "9.9.9", 20'000);
    } else {
      engine::fs::WriteAllText(build, body);
    }
    StartServer();
    ShowPanel({{"versionName", "1.0"}, {"installSeconds", 0.2}});
    UpdateMgr::Instance().Update();
    ASSERT_TRUE(RunUntil([&] { return FrameAt(0)->ActiveSelf(); }));
    TapPanel("BtnUpdate");
    // Returns once the host has been asked to install at least once; the result of that install is
    // still open. A failed assertion in here leaves this helper but not the calling test.
    ASSERT_TRUE(RunUntil([&] { return !HostCalls("installSelf").empty(); }));
  }
};

TEST_F(UpdatePanelTest, CallsShowTheirFramesAndLeaveTheOthers) {
  UpdatePanel* panel = ShowPanel();
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(InstallPicture(), nullptr);

  panel->UpdateContent("<b>Faster</b> downloads");
  EXPECT_EQ(Frames3(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(panel->GetUI<engine::RichText>("TxtContent")->GetText(), "<b>Faster</b> downloads");

  // The download frame is switched on by hand to show that ShowError takes it down, while the
  // update frame, which was also on, stays.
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
  // Neither the progress nor the picture call may touch the frames, so they are as ShowError left
  // them.
  EXPECT_EQ(Frames3(), (std::vector<bool>{true, true, false}));
}

TEST_F(UpdatePanelTest, AFailedCheckShowsTheErrorFrameAlone) {
  StartServer();  // no Version.json on it
  ShowPanel();
  testing::ConsoleCapture console;
  UpdateMgr::Instance().Update();
  ASSERT_TRUE(RunUntil([&] { return FrameAt(1)->ActiveSelf(); }));
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, true, false}));
  // The log says which address failed, not only how.
  EXPECT_TRUE(console.Contains(server->BaseUrl() + "/assets/package_installer/Version.json: ", engine::LogType::Error));
  // The server was reached: the frame says what it answered.
  const auto [title, body] = ErrorTexts();
  EXPECT_EQ(title, "The update check failed");
  EXPECT_NE(body.find("404"), std::string::npos) << body;
}

// A server that takes the connection and never answers: the check fails
// after the idle limit and the panel offers its retry.
TEST_F(UpdatePanelTest, ASilentServerEndsTheCheckOnTheErrorFrame) {
  testing::SilentServer silent;
  engine::LaunchSettings::SetContentServer(silent.Url(""));
  engine::WebRequest::SetDefaultIdleTimeout(0.2);
  ShowPanel();
  UpdateMgr::Instance().Update();
  const bool shown = RunUntil([&] { return FrameAt(1)->ActiveSelf(); });
  engine::WebRequest::SetDefaultIdleTimeout(engine::WebRequest::kDefaultIdleTimeout);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, true, false}));
  EXPECT_NE(Find(Ui().GetPanel<UpdatePanel>(), "BtnRetry"), nullptr);
  EXPECT_EQ(ErrorTexts().first, "The update server cannot be reached");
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
  EXPECT_EQ(ErrorTexts().first, "The new version cannot be downloaded");
  EXPECT_NE(ErrorTexts().second.find("404"), std::string::npos) << ErrorTexts().second;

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
  // Hiding a panel takes several frames, so a hide that was wrongly started gets time to finish
  // before the panel is looked for.
  Frames(30);
  EXPECT_NE(Ui().GetPanel<UpdatePanel>(), nullptr);
  EXPECT_FALSE(GameMgr::Instance().running);
}

TEST_F(UpdatePanelTest, LaterHidesThePanelAndStartsTheInstaller) {
  ServeVersion("9.9.9", false);
  StartServer();
  ShowPanel();
  // ShowPanel opens the device without a catalogue, so it is written afterwards, and before the
  // cancel button starts the installer that needs it.
  engine::fs::WriteAllText(deviceDir + "/catalogue.json", Catalogue(2));
  UpdateMgr::Instance().Update();
  ASSERT_TRUE(RunUntil([&] { return FrameAt(0)->ActiveSelf(); }));

  TapAt(Find(Ui().GetPanel<UpdatePanel>(), "BtnCancel"));
  EXPECT_TRUE(GameMgr::Instance().running);
  ASSERT_TRUE(RunUntil([&] { return !Ui().GetPanel<UpdatePanel>() && Ui().GetPanel<InstallPanel>(); }));
}

TEST_F(UpdatePanelTest, AnAnswerThatIsNoVersionDocumentFailsTheCheckWithARetry) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a captive portal's page", "<!DOCTYPE html><html><body>Sign in to the network</body></html>"},
      {"a cut document", R"({"versionID": "9.9)"},
      {"no version name", R"({"forceUpdate": false})"},
      {"a version name that is no text", R"({"versionID": 9.9})"},
  };
  StartServer();
  const std::string address = server->BaseUrl() + "/assets/package_installer/Version.json";
  for (const auto& [what, body] : cases) {
    SCOPED_TRACE(what);
    testing::ResetEngine();
    engine::Settings::Instance().DeleteKey(UpdateMgr::kVersionSetting);
    engine::Settings::Instance().Save();
    engine::fs::WriteAllText(serverRoot + "/assets/package_installer/Version.json", body);
    ShowPanel();
    testing::ConsoleCapture console;
    UpdateMgr::Instance().Update();
    ASSERT_TRUE(RunUntil([&] { return FrameAt(1)->ActiveSelf(); }));
    EXPECT_EQ(Frames3(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(console.Contains(address, engine::LogType::Error));
    EXPECT_EQ(ErrorTexts().first, "The update check failed");
    EXPECT_EQ(ErrorTexts().second.rfind("The server's answer is no version: ", 0), 0u) << ErrorTexts().second;
    EXPECT_FALSE(GameMgr::Instance().running);
    EXPECT_EQ(engine::Settings::Instance().GetString(UpdateMgr::kVersionSetting, ""), "");

    ServeVersion("9.9.9", false);
    TapPanel("BtnRetry");
    ASSERT_TRUE(RunUntil([&] { return FrameAt(0)->ActiveSelf(); }));
    EXPECT_EQ(UpdateMgr::Instance().remoteVersion.versionID, "9.9.9");
  }
}

TEST_F(UpdatePanelTest, AForcedUpdateWhoseNotesFailShowsTheErrorAndLeavesTheCancelButton) {
  ServeVersion("9.9.9", true);
  std::filesystem::remove(serverRoot + "/assets/package_installer/UpdateContent.txt");
  StartServer();
  ShowPanel();
  // GetUI is used because the update frame is still hidden, and Find would return null for a
  // button inside it.
  auto* cancel = Ui().GetPanel<UpdatePanel>()->GetUI<engine::Button>("BtnCancel");
  ASSERT_NE(cancel, nullptr);
  const bool before = cancel->Interactable();
  testing::ConsoleCapture console;
  UpdateMgr::Instance().Update();
  ASSERT_TRUE(RunUntil([&] { return FrameAt(1)->ActiveSelf(); }));
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, true, false}));
  // The forced flag was read, but the notes never came. The button must not be locked on that
  // path, so its state is compared with the one before the check.
  EXPECT_EQ(cancel->Interactable(), before);
  EXPECT_TRUE(console.Contains(server->BaseUrl() + "/assets/package_installer/UpdateContent.txt: ",
                               engine::LogType::Error));
}

TEST_F(UpdatePanelTest, AnInstalledBuildKeepsTheInstallingPictureUntilTheAppEnds) {
  AcceptUpdate("");
  EXPECT_NE(InstallPicture(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return device->Settings().versionName == std::optional<std::string>("9.9.9"); }));
  // The extra frames would reveal a picture taken down after the install, or a second attempt; the
  // call count at the end rules out the latter.
  Frames(60);
  EXPECT_NE(InstallPicture(), nullptr);
  EXPECT_FALSE(FrameAt(1)->ActiveSelf());
  EXPECT_EQ(HostCalls("installSelf").size(), 1u);
}

TEST_F(UpdatePanelTest, ABuildTheHostRefusesThreeTimesShowsTheErrorFrameAndItsRetryChecksAgain) {
  AcceptUpdate("not a package");
  ASSERT_TRUE(RunUntil([&] { return FrameAt(1)->ActiveSelf(); }));
  EXPECT_EQ(HostCalls("installSelf").size(), 3u);
  EXPECT_EQ(InstallPicture(), nullptr);
  EXPECT_EQ(Frames3(), (std::vector<bool>{false, true, false}));
  // The server was fine; the headset's reason for refusing the build shows.
  const auto [title, body] = ErrorTexts();
  EXPECT_EQ(title, "The new version would not install");
  EXPECT_FALSE(body.empty());
  EXPECT_EQ(body.find("installSelf"), std::string::npos) << body;
  engine::FrameLoop::Main().RunFor(1.0);
  EXPECT_EQ(HostCalls("installSelf").size(), 3u);

  ClearServerRequests();
  TapPanel("BtnRetry");
  ASSERT_TRUE(RunUntil([&] { return FrameAt(0)->ActiveSelf(); }));
  EXPECT_TRUE(ServerWasAskedFor("/assets/package_installer/Version.json"));
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/installer.apk"));
}

}  // namespace
}  // namespace skyloft

namespace skyloft {
namespace {

// These tests hand the notes straight to the panel, with no server or update check, and compare
// canvas rectangles. The y axis points up: YMin is a bottom edge and YMax a top edge.
class UpdateNotesTest : public ScreensWorld {
 protected:
  UpdatePanel* ShowNotes(const std::string& notes) {
    OpenDevice();
    Ui().Show<UpdatePanel>(MyFramework::EUILayer::Bottom);
    auto* panel = Ui().GetPanel<UpdatePanel>();
    panel->UpdateContent(notes);
    return panel;
  }
  // The object must be showing, because Find returns null for a hidden one. The rectangle is a
  // copy, so a value taken before scrolling can be compared with one taken after.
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
  // Taken before the scroll, as the starting point for the comparison below.
  const float hintAtTop = RectOf(panel, "ScrollHint").YMax();
  // Far past the end: the text's box stops with its bottom at the view's.
  engine::EventSystem::Current().Scroll(view.Center(), {0, -100000});
  const engine::Rect text = RectOf(panel, "TxtContent");
  EXPECT_NEAR(text.YMin(), view.YMin(), 1.0f);
  // Confirms that the notes really overflow the view; otherwise the scroll check would prove
  // little.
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
  // Text that fits must keep its top edge at the top of the view, even after a scroll.
  EXPECT_NEAR(RectOf(panel, "TxtContent").YMax(), view.YMax(), 1.0f);
}

}  // namespace
}  // namespace skyloft
