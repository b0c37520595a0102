// The install panel on its template: what each row state shows, what the
// panel and row buttons do, and the panel's silence while the message panel
// is up.
#include "screens/install_panel.h"

#include <gtest/gtest.h>

#include "engine/io/file_system.h"
#include "engine/scene/scene.h"
#include "engine/widgets/image.h"
#include "engine/widgets/text.h"
#include "screens_world.h"
#include "ui/m_button.h"
#include "ui/ui_tools.h"

namespace skyloft {
namespace {

using testing::ScreensWorld;

// The fixture adds nothing to ScreensWorld and gives these tests their suite name. A test starts
// the installer, brings a package into a state by writing InstallMgr's stateDic or by starting a
// real download, lets frames run so that the list redraws, and then reads the row's controls.
// StartInstaller returns with the message panel still up, so a test that needs its taps to reach
// the install panel calls DismissMessage first. Package ids start at 1 and row indices at 0, so
// package 1 is Row(0).
class InstallPanelTest : public ScreensWorld {};

struct RowCase {
  StateType state;
  std::set<int> shown;  // of controls 1 to 8
  // Empty means that the caption's text and colour are not checked for this state, not that the
  // text has to be blank.
  std::string queueText;
};

TEST_F(InstallPanelTest, EachStateShowsItsControlsAndNothingElse) {
  StartInstaller();
  const std::vector<RowCase> cases = {
      {StateType::None, {row::kBtnDownload, row::kBtnDelete}, ""},
      {StateType::WaitForDownload, {row::kTxtQueue}, "Donwload Queued..."},
      {StateType::Downloading, {row::kBtnPause}, ""},
      {StateType::DownloadPausing, {row::kBtnContinue}, ""},
      {StateType::DownloadError, {row::kBtnDownload, row::kBtnDelete, row::kTxtQueue}, "Download failed: "},
      {StateType::DownloadDone, {}, ""},
      {StateType::Install, {}, ""},
      {StateType::WaitForInstall, {row::kTxtQueue}, "Installation Queued..."},
      {StateType::Installing, {row::kImgInstalling}, ""},
      {StateType::InstallError, {row::kBtnInstall, row::kBtnDelete}, ""},
      {StateType::InstallDone, {row::kImgInstalled, row::kBtnDelete}, ""},
  };
  // Every state after every other: the reset must leave nothing behind.
  for (const auto& before : cases) {
    // The inner loop also covers a state followed by itself, so the eleven cases give 121
    // transitions, all drawn on the same row.
    for (const auto& c : cases) {
      // The two progress values differ so that a fill left over from the first state shows up: a
      // bar still at 0.25 fails the comparison with 0.4 below.
      ShowState(1, before.state, 0.25f);
      ShowState(1, c.state, 0.4f);
      auto* r = Row(0);
      ASSERT_NE(r, nullptr);
      const std::string label = "state " + std::to_string(static_cast<int>(c.state)) + " after " +
                                std::to_string(static_cast<int>(before.state));
      // This set is built from each control's own active flag. The progress bars are not part of
      // it and are checked separately below, through the whole hierarchy.
      EXPECT_EQ(ActiveStateControls(r), c.shown) << label;
      EXPECT_EQ(r->GetControl<engine::Text>(row::kName)->GetText(), "Package 1") << label;
      if (!c.queueText.empty()) {
        auto* queue = r->GetControl<engine::Text>(row::kTxtQueue);
        EXPECT_EQ(queue->GetText(), c.queueText) << label;
        // A failure in the error colour, the queue messages in the quiet one.
        EXPECT_EQ(queue->GetColor().ToHex(), c.state == StateType::DownloadError ? "#FF6B6BFF" : "#9AA7B4FF") << label;
      }
      if (c.state == StateType::Downloading) {
        EXPECT_FLOAT_EQ(r->GetControl<engine::Image>(row::kImgProgress)->FillAmount(), 0.4f);
        EXPECT_TRUE(r->GetChildren(row::kImgProgress)->GetSceneObject()->ActiveInHierarchy());
      }
      if (c.state == StateType::DownloadPausing) {
        EXPECT_FLOAT_EQ(r->GetControl<engine::Image>(row::kImgPausedProgress)->FillAmount(), 0.4f);
        EXPECT_TRUE(r->GetChildren(row::kImgPausedProgress)->GetSceneObject()->ActiveInHierarchy());
      }
      // A bar shows only with its button: no stale bar in any other state.
      EXPECT_EQ(r->GetChildren(row::kImgProgress)->GetSceneObject()->ActiveInHierarchy(),
                c.state == StateType::Downloading)
          << label;
      // ActiveInHierarchy matters here. The paused bar may keep its own flag on while a parent
      // hides it, as DownloadingLeavesThePausedBarAsItWas expects, so a check with ActiveSelf
      // would report a bar that nobody sees.
      EXPECT_EQ(r->GetChildren(row::kImgPausedProgress)->GetSceneObject()->ActiveInHierarchy(),
                c.state == StateType::DownloadPausing)
          << label;
    }
  }
}

TEST_F(InstallPanelTest, AFailedRowSaysWhyOnOneLineThatFits) {
  StartServer();  // pkg1.apk is not on the server
  StartInstaller();
  DismissMessage();
  auto& mgr = InstallMgr::Instance();
  mgr.Download(1);
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).stateType == StateType::DownloadError; }));
  // The state changes in the manager first. The frame gives the list its chance to draw the row
  // again before the caption is read.
  Frames(1);
  auto* label = Row(0)->GetControl<engine::Text>(row::kTxtQueue);
  EXPECT_TRUE(Shown(Row(0), row::kTxtQueue));
  // The message is dereferenced, so a package in the DownloadError state must have one set.
  EXPECT_EQ(label->GetText(), "Download failed: " + *mgr.stateDic.at(1).downloadErrorMsg);
  EXPECT_NE(label->GetText().find("404"), std::string::npos) << label->GetText();

  // A reason longer than the row, with a line break in it: one line, cut
  // with an ellipsis, no wider than the label.
  const float width = Row(0)->GetChildren(row::kTxtQueue)->Size().x;
  // The line break comes right after "30 s". The prefix expected below ends at that point, so the
  // cut has to fall in the part after the break, and the break itself must be gone from the
  // caption.
  const std::string reason =
      "no data from 127.0.0.1:8080 for 30 s\nwhile reading the body of "
      "http://127.0.0.1:8080/packages/environmentapks/a-very-long-package-file-name-for-the-forest-lake.apk";
  // Writing the field tells nobody, so the row has to be refreshed by hand for the new reason to
  // reach the label.
  mgr.stateDic.at(1).downloadErrorMsg = reason;
  Panel()->RefreshListItem(0);
  Frames(1);
  const std::string shown = label->GetText();
  EXPECT_EQ(shown.rfind("Download failed: no data from 127.0.0.1:8080 for 30 s", 0), 0u) << shown;
  EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos);
  EXPECT_LE(MyFramework::UITools::GetTextWidth(label, shown), width);
  // The lower bound keeps the cut from being too eager: a caption that fits but fills less than
  // 80% of the label would throw away text that had room.
  EXPECT_GT(MyFramework::UITools::GetTextWidth(label, shown), width * 0.8f);

  // Downloading again takes the caption down with the failed state.
  ServePackage("pkg1.apk", "com.environment.p1", 1000);
  // The package is on the server by now, so this second attempt does not run into the 404 again.
  TapAt(Row(0)->GetChildren(row::kBtnDownload)->GetSceneObject());
  Frames(1);
  EXPECT_NE(mgr.stateDic.at(1).stateType, StateType::DownloadError);
  // The caption control may rightly be visible for another state, such as a queued one. The check
  // fails just when it is visible and still carries the failure text.
  EXPECT_FALSE(Shown(Row(0), row::kTxtQueue) && label->GetText().starts_with("Download failed")) << label->GetText();
}

TEST_F(InstallPanelTest, AFailedInstallSaysWhyInPlaceOfTheFixedText) {
  StartInstaller({{"installSeconds", 0.1}});
  DismissMessage();
  auto& mgr = InstallMgr::Instance();
  auto fixedText = [&] {
    return Row(0)->GetChildren(row::kBtnInstall)->GetSceneObject()->FindChild("TxtInstallFailed");
  };
  // The device refuses a file that is no package and says why in its log.
  engine::fs::WriteAllText(dataDir + "/pkg1.apk", "not a package");
  mgr.Install(1);
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).stateType == StateType::InstallError; }));
  Frames(1);
  const std::string reason = mgr.InstallErrorReason(1);
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(ActiveStateControls(Row(0)), (std::set<int>{row::kBtnInstall, row::kBtnDelete, row::kTxtQueue}));
  EXPECT_EQ(Row(0)->GetControl<engine::Text>(row::kTxtQueue)->GetText(),
            InstallPanel::FitToLabel(Row(0)->GetControl<engine::Text>(row::kTxtQueue),
                                     Row(0)->GetChildren(row::kTxtQueue)->Size().x, "Install failed: " + reason));
  ASSERT_NE(fixedText(), nullptr);
  EXPECT_FALSE(fixedText()->ActiveSelf());

  // A failure without a reason shows the button's own text again.
  mgr.Install(1);
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).stateType == StateType::Installing; }));
  mgr.OnInstallDone("false");
  Frames(1);
  EXPECT_EQ(ActiveStateControls(Row(0)), (std::set<int>{row::kBtnInstall, row::kBtnDelete}));
  EXPECT_TRUE(fixedText()->ActiveSelf());
}

TEST_F(InstallPanelTest, FitToLabelKeepsShortTextsAndCutsAtACharacter) {
  StartInstaller();
  auto* label = Row(0)->GetControl<engine::Text>(row::kTxtQueue);
  EXPECT_EQ(InstallPanel::FitToLabel(label, 600, "Download failed: 404"), "Download failed: 404");
  // Each control character becomes one space of its own: the tab gives one, and the carriage
  // return and line feed give two, hence the double space before "c".
  EXPECT_EQ(InstallPanel::FitToLabel(label, 600, "a\tb\r\nc"), "a b  c");
  // Multi-byte characters are never split.
  const std::string cut = InstallPanel::FitToLabel(label, 120, "Ошибка загрузки: нет ответа от сервера");
  EXPECT_TRUE(cut.ends_with("\u2026")) << cut;
  // These three bytes are U+FFFD in UTF-8, the replacement character that stands in for a broken
  // sequence.
  EXPECT_EQ(cut.find("\xEF\xBF\xBD"), std::string::npos);
  // The ellipsis takes three bytes in UTF-8, so dropping the last three leaves the text that was
  // kept. Searching backwards from position 0 can match at the start alone, which makes this a
  // prefix test: nothing before the cut may be altered.
  EXPECT_EQ(std::string("Ошибка загрузки: нет ответа от сервера").rfind(cut.substr(0, cut.size() - 3), 0), 0u) << cut;
  EXPECT_LE(MyFramework::UITools::GetTextWidth(label, cut), 120.0f);
}

TEST_F(InstallPanelTest, ShortenPathToFitCutsTheMiddleOfTheLongestPathAndKeepsItsName) {
  StartInstaller();
  auto* label = Panel()->GetUI<engine::Text>("TxtHint");
  const std::string path = "/tmp/skyloft-test-0123456789/a/rather/deep/folder/User/StateDic.data";
  const std::string text = "Cannot save: Is a directory (cannot replace " + path + ")";
  const float width = MyFramework::UITools::GetTextWidth(label, text) * 0.8f;
  const std::string fitted = InstallPanel::ShortenPathToFit(label, width, text);
  EXPECT_EQ(fitted.rfind("Cannot save: Is a directory (cannot replace /", 0), 0u) << fitted;
  EXPECT_TRUE(fitted.ends_with("\u2026/StateDic.data)") || fitted.ends_with("/User/StateDic.data)")) << fitted;
  EXPECT_NE(fitted.find("\u2026"), std::string::npos) << fitted;
  EXPECT_LE(MyFramework::UITools::GetTextWidth(label, fitted), width);
  // Short enough already, or with no path: as it was.
  EXPECT_EQ(InstallPanel::ShortenPathToFit(label, width * 2, text), text);
  const std::string plain = std::string(InstallPanel::kDeviceGoneHint) + "  disk full";
  EXPECT_EQ(InstallPanel::ShortenPathToFit(label, 100, plain), plain);
}

TEST_F(InstallPanelTest, DownloadingLeavesThePausedBarAsItWas) {
  StartInstaller();
  ShowState(1, StateType::DownloadPausing, 0.7f);
  ShowState(1, StateType::Downloading, 0.4f);
  auto* r = Row(0);
  EXPECT_FLOAT_EQ(r->GetControl<engine::Image>(row::kImgProgress)->FillAmount(), 0.4f);
  EXPECT_FLOAT_EQ(r->GetControl<engine::Image>(row::kImgPausedProgress)->FillAmount(), 0.7f);
  EXPECT_TRUE(r->GetChildren(row::kImgPausedProgress)->GetSceneObject()->ActiveSelf());
}

TEST_F(InstallPanelTest, RowsCopiedFromAnyStateStartClean) {
  // More packages than fit: rows scrolled in are copies of the template or
  // of rows in other states.
  StartInstaller(nlohmann::ordered_json::object(), 12);
  auto& mgr = InstallMgr::Instance();
  for (int id = 1; id <= 12; ++id) mgr.stateDic.at(id).stateType = id % 2 ? StateType::Downloading : StateType::InstallDone;
  Panel()->listInstall->RefreshAll();
  Frames(1);
  auto* content = Panel()->listInstall->ListRect();
  content->anchoredPosition = {content->anchoredPosition->x, 600};  // six rows on
  Frames(2);
  for (int index = 6; index <= 10; ++index) {
    auto* r = Row(index);
    ASSERT_NE(r, nullptr) << index;
    const bool downloading = (index + 1) % 2 == 1;
    const std::set<int> expected =
        downloading ? std::set<int>{row::kBtnPause} : std::set<int>{row::kImgInstalled, row::kBtnDelete};
    EXPECT_EQ(ActiveStateControls(r), expected) << index;
    EXPECT_EQ(r->GetControl<engine::Text>(row::kName)->GetText(), "Package " + std::to_string(index + 1));
  }
}

TEST_F(InstallPanelTest, RowButtonsAreToldApartByName) {
  StartServer();
  StartInstaller();
  DismissMessage();
  auto& mgr = InstallMgr::Instance();

  ShowState(2, StateType::InstallError);
  TapAt(Find(Row(1)->GetChildren(row::kBtnInstall)->GetSceneObject(), "BtnInstall"));
  // No frame has run since the tap, so the package must be queued by the click itself. The queue
  // is checked at once for the same reason, before the loop can take the entry out.
  EXPECT_EQ(mgr.stateDic.at(2).stateType, StateType::WaitForInstall);
  ASSERT_EQ(mgr.installQueue.size(), 1u);

  TapAt(Row(0)->GetChildren(row::kBtnDownload)->GetSceneObject());
  EXPECT_EQ(mgr.stateDic.at(1).stateType, StateType::Downloading);

  // Remove the third package: the list has one row fewer at the next check.
  TapAt(Row(2)->GetChildren(row::kBtnDelete)->GetSceneObject());
  // The manager forgets the package during the click, while the list's count is read after a
  // frame, because the list follows the manager's data later.
  EXPECT_FALSE(mgr.sceneDic.contains(3));
  Frames(1);
  EXPECT_EQ(Panel()->listInstall->Count, 2);
  EXPECT_EQ(Panel()->listInstall->ItemAt(2), nullptr);
}

TEST_F(InstallPanelTest, WhileTheMessageIsUpTheClicksAreDropped) {
  StartInstaller();
  InstallPanel* panel = Panel();
  ASSERT_TRUE(Ui().IsShow<MessagePanel>());
  const auto before = AnalyticsEvents();

  // The handlers are called directly here, past the event system, so it is the panel's own check
  // that has to drop them. The tap further down tests the other barrier, the message lying on top.
  panel->OnClick("BtnQuit");
  panel->OnItemBtnClick("ListInstall", panel->listInstall->ItemAt(0), 0, nullptr, "BtnDelete");
  // A person's tap on the quit button lands on the message's backdrop.
  TapAt(Find(panel, "BtnQuit"));
  Frames(2);

  // A quit would have cleared this flag, as the test of the panel buttons shows. The three scenes
  // below are the default catalogue, so the delete was dropped too.
  EXPECT_TRUE(GameMgr::Instance().running);
  EXPECT_EQ(InstallMgr::Instance().ListScenes().size(), 3u);
  EXPECT_EQ(AnalyticsEvents(), before);
}

TEST_F(InstallPanelTest, PanelButtonsSendTheirEventBeforeTheirAction) {
  // Package 1 has to be still downloading when its state is read after the first tap, so the body
  // is large and the server is given a rate.
  ServePackage("pkg1.apk", "com.environment.p1", 2'000'000);
  StartServer(200'000);
  StartInstaller();
  DismissMessage();
  InstallPanel* panel = Panel();
  // Returns just the events that this tap added: it notes the count before the tap, runs one frame
  // and cuts off everything older. Events from start-up or from earlier taps therefore do not
  // disturb the comparisons.
  auto tap = [&](const std::string& name) {
    const size_t events = AnalyticsEvents().size();
    TapAt(Find(panel, name));
    Frames(1);
    auto all = AnalyticsEvents();
    return std::vector<std::string>(all.begin() + static_cast<long>(events), all.end());
  };

  EXPECT_EQ(tap("BtnDownloadAll"), std::vector<std::string>{});
  EXPECT_EQ(InstallMgr::Instance().stateDic.at(1).stateType, StateType::Downloading);
  EXPECT_EQ(tap("BtnPauseAll"), std::vector<std::string>{});
  EXPECT_EQ(tap("BtnContinueAll"), std::vector<std::string>{"download_all_num"});
  EXPECT_EQ(tap("BtnTurnToEnvironmentList"), std::vector<std::string>{"home_list"});
  EXPECT_EQ(HostCalls("turnToEnvList").size(), 1u);
  // The download locks the unknown-sources button until the loop's next
  // idle step; an install in progress would keep it locked.
  InstallMgr::Instance().isInstalling = false;
  Frames(1);
  EXPECT_EQ(tap("BtnTurnToUnkownSource"), std::vector<std::string>{"unknown_source"});
  EXPECT_EQ(HostCalls("turnToUnSources").size(), 1u);
  // Quit comes last because it ends the running state that the other buttons are tested in.
  EXPECT_EQ(tap("BtnQuit"), std::vector<std::string>{"btn_quit_click"});
  EXPECT_FALSE(GameMgr::Instance().running);
}

TEST_F(InstallPanelTest, LockedButtonsIgnoreTapsAndTheOthersStayUsable) {
  StartInstaller();
  DismissMessage();
  InstallPanel* panel = Panel();
  // An install in progress keeps the loop from unlocking them.
  InstallMgr::Instance().isInstalling = true;
  panel->SetBtnTurnActive(false);
  for (const char* name : {"BtnTurnToMain", "BtnTurnToUnkownSource", "BtnRefresh"}) {
    EXPECT_FALSE(Find(panel, name)->GetComponent<engine::Button>()->Interactable()) << name;
  }
  // Starting the installer may already have asked for the scene list, so the calls are compared
  // with this count and not with zero.
  const size_t loads = HostCalls("getSceneList").size();
  TapAt(Find(panel, "BtnRefresh"));
  TapAt(Find(panel, "BtnTurnToUnkownSource"));
  TapAt(Find(panel, "BtnTurnToEnvironmentList"));
  Frames(1);
  EXPECT_EQ(HostCalls("getSceneList").size(), loads);
  EXPECT_TRUE(HostCalls("turnToUnSources").empty());
  EXPECT_EQ(HostCalls("turnToEnvList").size(), 1u);

  // The explicit unlock works even though isInstalling is still true. The tap follows without a
  // frame in between, so the loop has no chance to change the buttons first.
  panel->SetBtnTurnActive(true);
  TapAt(Find(panel, "BtnRefresh"));
  Frames(1);
  EXPECT_EQ(HostCalls("getSceneList").size(), loads + 1);
}

TEST_F(InstallPanelTest, LosingTheForegroundPausesTheDownloadAndComingBackContinuesIt) {
  ServePackage("pkg1.apk", "com.environment.p1", 2'000'000);
  StartServer(200'000);
  StartInstaller();
  auto& mgr = InstallMgr::Instance();
  mgr.Download(1);
  // Some progress must have arrived before the app is paused, so that a running transfer is
  // interrupted and not one that is still being set up.
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).downloadingProgress > 0; }));
  auto task = mgr.downloadTaskDic.at(1);

  engine::Scene::Current().RaiseAppPause(true);
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).stateType == StateType::DownloadPausing; }));
  engine::Scene::Current().RaiseAppPause(false);
  Frames(2);
  EXPECT_EQ(mgr.stateDic.at(1).stateType, StateType::Downloading);
  // The same task object must carry on. A new one in its place would mean that the download was
  // started over instead of continued.
  EXPECT_EQ(mgr.downloadTaskDic.at(1), task);
  EXPECT_EQ(Row(0)->GetControl<engine::Image>(row::kImgProgress)->FillAmount(), mgr.stateDic.at(1).downloadingProgress);
}

TEST_F(InstallPanelTest, PausingTheAppWithOneDownloadAndOneWaitingPausesAndContinuesOnce) {
  ServePackage("pkg1.apk", "com.environment.p1", 600'000);
  ServePackage("pkg2.apk", "com.environment.p2", 20'000);
  StartServer(600'000);
  StartInstaller();
  auto& mgr = InstallMgr::Instance();
  mgr.Download(1);
  mgr.Download(2);
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).downloadingProgress > 0.02f; }));
  auto task = mgr.downloadTaskDic.at(1);
  // Counts the recorded requests for package 1 that begin with the given method. Each comparison
  // yields 0 or 1, which is added to the sum.
  auto countRequests = [&](const std::string& start) {
    int n = 0;
    for (const auto& line : ServerRequests()) n += line.rfind(start + " /packages/environmentapks/pkg1.apk", 0) == 0;
    return n;
  };
  const int heads = countRequests("HEAD");

  engine::Scene::Current().RaiseAppPause(true);
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).stateType == StateType::DownloadPausing; }));
  Frames(3);
  // The waiting package stays queued behind the paused one.
  EXPECT_EQ(mgr.stateDic.at(2).stateType, StateType::WaitForDownload);
  EXPECT_EQ(mgr.downloadQueue.size(), 1u);
  // A paused download keeps its place in the count. If it gave the place up, package 2 would start
  // while the app is in the background.
  EXPECT_EQ(mgr.curDownloadCount, 1);

  engine::Scene::Current().RaiseAppPause(false);
  Frames(1);  // the notice arrives in the next frame
  EXPECT_EQ(mgr.stateDic.at(1).stateType, StateType::Downloading);
  EXPECT_EQ(mgr.downloadTaskDic.at(1), task);
  EXPECT_EQ(mgr.stateDic.at(2).stateType, StateType::WaitForDownload);
  // One continue: one new run of the same task, which asks once for the
  // length and then for the rest of the file.
  ASSERT_TRUE(RunUntil([&] { return countRequests("HEAD") == heads + 1; }));
  // The wait above ends at the first new HEAD request. The extra frames give a second, unwanted
  // continue time to show itself before the count is compared again.
  Frames(5);
  EXPECT_EQ(countRequests("HEAD"), heads + 1);
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(2).stateType == StateType::InstallDone; }, 30));
  EXPECT_EQ(HostCalls("installApk").size(), 2u);
}

TEST_F(InstallPanelTest, AUserPauseStaysThroughTheAppsPauseAndContinueAllStillContinuesIt) {
  ServePackage("pkg1.apk", "com.environment.p1", 2'000'000);
  ServePackage("pkg2.apk", "com.environment.p2", 2'000'000);
  StartServer(200'000);
  StartInstaller();
  DismissMessage();
  auto& mgr = InstallMgr::Instance();
  auto state = [&](int32_t id) { return mgr.stateDic.at(id).stateType; };
  mgr.Download(1);
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).downloadingProgress > 0; }));
  // Paused by its row; the app then goes to the background and comes back.
  TapAt(Find(Row(0)->GetChildren(row::kBtnPause)->GetSceneObject(), "BtnPause"));
  ASSERT_TRUE(RunUntil([&] { return state(1) == StateType::DownloadPausing; }));
  for (int trip = 0; trip < 2; ++trip) {
    engine::Scene::Current().RaiseAppPause(true);
    Frames(3);
    engine::Scene::Current().RaiseAppPause(false);
    Frames(5);
    EXPECT_EQ(state(1), StateType::DownloadPausing) << "trip " << trip;
  }
  // "Pause all" counts as the user's pause too.
  TapAt(Find(Row(0)->GetChildren(row::kBtnContinue)->GetSceneObject(), "BtnContinue"));
  ASSERT_TRUE(RunUntil([&] { return state(1) == StateType::Downloading; }));
  TapAt(Find(Panel(), "BtnPauseAll"));
  ASSERT_TRUE(RunUntil([&] { return state(1) == StateType::DownloadPausing; }));
  engine::Scene::Current().RaiseAppPause(true);
  Frames(3);
  engine::Scene::Current().RaiseAppPause(false);
  Frames(5);
  EXPECT_EQ(state(1), StateType::DownloadPausing);
  // "Continue all" continues what the user paused.
  TapAt(Find(Panel(), "BtnContinueAll"));
  Frames(1);
  EXPECT_EQ(state(1), StateType::Downloading);
}

TEST_F(InstallPanelTest, APausedRowKeepsItsContinueButtonThroughTheRefreshButton) {
  ServePackage("pkg1.apk", "com.environment.p1", 2'000'000);
  StartServer(400'000);
  StartInstaller();
  DismissMessage();
  auto& mgr = InstallMgr::Instance();
  mgr.Download(1);
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).downloadingProgress > 0.02f; }));
  TapAt(Find(Row(0)->GetChildren(row::kBtnPause)->GetSceneObject(), "BtnPause"));
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).stateType == StateType::DownloadPausing; }));
  // Read after the pause has taken effect, because the value can still grow until then.
  const float progress = mgr.stateDic.at(1).downloadingProgress;
  mgr.isInstalling = false;
  Frames(1);  // the loop unlocks the refresh button

  const size_t loads = HostCalls("getSceneList").size();
  TapAt(Find(Panel(), "BtnRefresh"));
  Frames(1);
  ASSERT_EQ(HostCalls("getSceneList").size(), loads + 1);
  // Refreshing reloads the scene list, and the reload must not reset the paused package: its row
  // keeps the continue button and the bar keeps the fill from before.
  EXPECT_EQ(ActiveStateControls(Row(0)), std::set<int>{row::kBtnContinue});
  EXPECT_FLOAT_EQ(Row(0)->GetControl<engine::Image>(row::kImgPausedProgress)->FillAmount(), progress);

  TapAt(Find(Row(0)->GetChildren(row::kBtnContinue)->GetSceneObject(), "BtnContinue"));
  EXPECT_EQ(mgr.stateDic.at(1).stateType, StateType::Downloading);
  // Moving past the paused value shows that data flows again, which the state alone would not
  // prove.
  ASSERT_TRUE(RunUntil([&] { return mgr.stateDic.at(1).downloadingProgress > progress + 0.02f; }));
}

}  // namespace
}  // namespace skyloft
