/*
 * Checks how a BasePanel finds its controls, routes their events to hooks and fades in and out.
 * Each test builds a small widget tree with MakePanel, drives it through presses, event
 * invocations and counted frames, then compares the RecordingPanel's log or the CanvasGroup's
 * alpha. The log keeps call order, so the tests can check sequence as well as content.
 */
#include "ui/base_panel.h"

#include <gtest/gtest.h>

#include "engine/widgets/canvas_group.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"
#include "engine/widgets/toggle.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"
#include "ui/item_list.h"
#include "ui_builders.h"

namespace {

using engine::SceneObject;

// Writes down every hook call as a line.
class RecordingPanel : public MyFramework::BasePanel {
 public:
  // Tests clear this after setup when they compare the whole log, so lines from creation don't get
  // in the way.
  std::vector<std::string> calls;
  void OnClick(const std::string& n) override { calls.push_back("click " + n); }
  void OnToggle(const std::string& n, bool f) override { calls.push_back("toggle " + n + (f ? " on" : " off")); }
  void OnSlider(const std::string& n, float v) override { calls.push_back("slider " + n + " " + std::to_string(v)); }
  void OnInitItem(const std::string& n, SceneObject*, int i) override {
    calls.push_back("init " + n + " " + std::to_string(i));
  }
  void OnItemBtnClick(const std::string& n, SceneObject*, int i, SceneObject*, const std::string& b) override {
    calls.push_back("item " + n + " " + std::to_string(i) + " " + b);
  }
  // Logs the number of distinct names bound so far, which shows whether binding came before this
  // hook.
  void OnCreate() override { calls.push_back("create " + std::to_string(uiDic.size())); }
  void OnInit() override { calls.push_back("init"); }
  void OnClear() override { calls.push_back("clear"); }
};

class BasePanelTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    assets = std::make_unique<skyloft::testing::AssetFolder>();
    assets->AddResource("Materials/UIOverlay.mat", R"({"shader": "UI/Overlay"})");
  }
  // A panel with two "BtnClose" buttons, an inactive toggle, a slider, a
  // basic and a rich label and a list.
  RecordingPanel* MakePanel(bool withGroup = true) {
    root = uitest::Rect("TestPanel", nullptr, {1280, 720});
    if (withGroup) root->AddComponent<engine::CanvasGroup>();
    root->AddComponent<engine::Image>();
    for (int i = 0; i < 2; ++i) {
      auto* b = uitest::Rect("BtnClose", root, {64, 64});
      b->AddComponent<engine::Image>();
      b->AddComponent<engine::Button>();
    }
    auto* tog = uitest::Rect("TogAgain", root, {64, 64});
    tog->AddComponent<engine::Toggle>();
    tog->SetActive(false);
    uitest::Rect("SldVolume", root, {200, 20})->AddComponent<engine::Slider>();
    uitest::Rect("TxtTitle", root, {200, 40})->AddComponent<engine::Text>();
    uitest::Rect("TxtContent", root, {200, 40})->AddComponent<engine::RichText>();
    auto* list = uitest::Rect("ListPackages", root, {400, 400});
    uitest::ItemTemplate(list, {400, 40}, {"BtnDownload"});
    list->AddComponent<MyFramework::ItemList>();
    // The panel goes on last, when its controls are already in the tree; tests expect the "create"
    // line in the log as soon as this returns.
    return root->AddComponent<RecordingPanel>();
  }
  // Needs the CanvasGroup, so it can't be used after MakePanel(false).
  float Alpha() { return root->GetComponent<engine::CanvasGroup>()->alpha; }

  std::unique_ptr<skyloft::testing::AssetFolder> assets;
  SceneObject* root = nullptr;
};

TEST_F(BasePanelTest, CreationBindsEveryControlBeforeOnCreateAndInitRunsOnTheFirstFrame) {
  RecordingPanel* panel = MakePanel();
  ASSERT_FALSE(panel->calls.empty());
  // uiDic is keyed by name, so the two BtnClose objects add one entry between them.
  EXPECT_EQ(panel->calls[0], "create 9");  // every name, the item template's included
  EXPECT_EQ(panel->canvasGroup, root->GetComponent<engine::CanvasGroup>());
  Frames(1);
  EXPECT_EQ(panel->calls.back(), "init");
  Frames(2);
  // Two further frames must not log a second "init".
  EXPECT_EQ(std::count(panel->calls.begin(), panel->calls.end(), "init"), 1);
}

TEST_F(BasePanelTest, ControlsWithOneNameAllReportUnderIt) {
  RecordingPanel* panel = MakePanel();
  panel->calls.clear();
  for (auto& child : root->Children()) {
    if (child->Name() == "BtnClose") child->GetComponent<engine::Button>()->Press();
  }
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"click BtnClose", "click BtnClose"}));
  auto* first = root->GetChild(0)->GetComponent<engine::Button>();
  // With several objects of one name, GetUI gives the component of the first child.
  EXPECT_EQ(panel->GetUI<engine::Button>("BtnClose"), first);
  // Every component of the object is filed under its name.
  EXPECT_EQ(panel->GetUI<engine::Image>("BtnClose"), root->GetChild(0)->GetComponent<engine::Image>());
  // Two objects, each with an Image and a Button, make 4 entries.
  EXPECT_EQ(panel->uiDic.at("BtnClose").size(), 4u);
  // A known name without that component and an unknown name both give nullptr.
  EXPECT_EQ(panel->GetUI<engine::Toggle>("BtnClose"), nullptr);
  EXPECT_EQ(panel->GetUI<engine::Button>("BtnNothing"), nullptr);
}

TEST_F(BasePanelTest, InactiveControlsAreWiredTooAndEachKindReachesItsHook) {
  RecordingPanel* panel = MakePanel();
  panel->calls.clear();
  auto* tog = panel->GetUI<engine::Toggle>("TogAgain");
  // The toggle's object is inactive, so finding it shows that binding doesn't skip inactive
  // children.
  ASSERT_NE(tog, nullptr);
  tog->onValueChanged.Invoke(true);
  panel->GetUI<engine::Slider>("SldVolume")->onValueChanged.Invoke(0.5f);
  auto* list = panel->GetUI<MyFramework::ItemList>("ListPackages");
  // Creates Item-0 and logs its "init" line, which is why that line comes before the item's press
  // in the expected list.
  list->SetItemCount(1);
  root->FindChild("ListPackages/Item-0/BtnDownload")->GetComponent<engine::Button>()->Press();
  // std::to_string prints six decimals, hence 0.500000.
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"toggle TogAgain on", "slider SldVolume 0.500000",
                                                    "init ListPackages 0", "item ListPackages 0 BtnDownload"}));
}

TEST_F(BasePanelTest, ButtonsInsideTheItemTemplateReportOnlyThroughTheList) {
  RecordingPanel* panel = MakePanel();
  auto* list = panel->GetUI<MyFramework::ItemList>("ListPackages");
  list->SetItemCount(1);
  // Cleared after SetItemCount, so the item's "init" line is left out and the press alone is
  // compared.
  panel->calls.clear();
  root->FindChild("ListPackages/Item-0/BtnDownload")->GetComponent<engine::Button>()->Press();
  // The exact match also rules out an extra "click BtnDownload" from the panel itself.
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"item ListPackages 0 BtnDownload"}));
}

TEST_F(BasePanelTest, ImagesAndBasicLabelsShareTheOverlayMaterialRichLabelsKeepTheirs) {
  RecordingPanel* panel = MakePanel();
  auto* img = panel->GetUI<engine::Image>("BtnClose");
  // Without this, two null materials would pass the equality below.
  ASSERT_TRUE(img->material);
  EXPECT_EQ(img->material, panel->GetUI<engine::Text>("TxtTitle")->material);
  EXPECT_NE(panel->GetUI<engine::RichText>("TxtContent")->material, img->material);
}

TEST_F(BasePanelTest, FadeInTakesTenStepsAndFadeOutTenMore) {
  RecordingPanel* panel = MakePanel();
  panel->OnShow();
  EXPECT_FLOAT_EQ(Alpha(), 0);
  std::vector<float> seen{Alpha()};
  // Two frames more than the fade needs, so an eleventh step would show up in the count.
  for (int i = 0; i < 12; ++i) {
    Frames(1);
    seen.push_back(Alpha());
  }
  // seen[0] is the alpha right after OnShow and seen[i] the one after frame i.
  EXPECT_NEAR(seen[1], 0.1f, 1e-6);  // one step in each frame after the call
  EXPECT_NEAR(seen[10], 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(seen[11], seen[10]);
  int steps = 0;
  // Adds 1 for each frame in which alpha changed.
  for (size_t i = 1; i < seen.size(); ++i) steps += seen[i] != seen[i - 1];
  EXPECT_EQ(steps, 10);
  EXPECT_GE(Alpha(), 1.0f);

  bool done = false;
  panel->OnHide([&] { done = true; });
  // OnClear runs inside OnHide, before the fade-out's first frame.
  EXPECT_EQ(panel->calls.back(), "clear");
  EXPECT_FLOAT_EQ(Alpha(), 1);
  int frames = 0;
  // The cap of 30 ends the loop if the callback never comes.
  while (!done && frames < 30) {
    Frames(1);
    ++frames;
  }
  EXPECT_TRUE(done);
  EXPECT_LE(Alpha(), 0.0f);
  EXPECT_EQ(frames, 11);  // ten steps, then the callback after the last wait
}

TEST_F(BasePanelTest, HidingDuringAFadeInJumpsToOneAndStopsTheFadeIn) {
  RecordingPanel* panel = MakePanel();
  panel->OnShow();
  Frames(3);
  EXPECT_NEAR(Alpha(), 0.3f, 1e-6);
  bool done = false;
  panel->OnHide([&] { done = true; });
  // The fade-out starts from full alpha, not from the 0.3 reached so far.
  EXPECT_FLOAT_EQ(Alpha(), 1);
  Frames(1);
  EXPECT_FALSE(panel->fadeIn->Running());
  // One step down from 1; a fade-in still running would have pushed the value back up.
  EXPECT_NEAR(Alpha(), 0.9f, 1e-6);
  // With the frame above this makes 11, the length of a whole fade-out including its callback.
  Frames(10);
  EXPECT_TRUE(done);
}

TEST_F(BasePanelTest, WithoutFadeHideCompletesInsideTheCallAfterOnClear) {
  RecordingPanel* panel = MakePanel();
  panel->isFade = false;
  panel->OnShow();
  EXPECT_FLOAT_EQ(Alpha(), 1);
  std::vector<std::string> order;
  // Copies the newest log line at the moment the callback runs. No frame passes before the check,
  // so a single "clear" shows that the callback ran once, inside OnHide and after OnClear.
  panel->OnHide([&] { order.push_back(panel->calls.back()); });
  EXPECT_EQ(order, (std::vector<std::string>{"clear"}));
}

TEST_F(BasePanelTest, FadingPanelWithoutCanvasGroupFailsClearly) {
  RecordingPanel* panel = MakePanel(false);
  // isFade is left at its default here, so OnShow needs the group that MakePanel(false) left out.
  EXPECT_THROW(panel->OnShow(), std::logic_error);
}

TEST_F(BasePanelTest, PanelDestroyedDuringItsFadeEndsTheFade) {
  RecordingPanel* panel = MakePanel();
  panel->OnShow();
  Frames(2);
  bool done = false;
  panel->OnHide([&] { done = true; });
  SceneObject::Destroy(root);
  // More than the 11 frames a fade-out takes, so a fade that outlived its panel would have set
  // done by now.
  Frames(15);
  EXPECT_FALSE(done);
}

}  // namespace
