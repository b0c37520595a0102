// A panel as the screens make them: a template in the "ui" package with a
// scrolling loop list of rows, an icon from another package, driven through
// the panel manager and real pointer input.
#include <gtest/gtest.h>

#include "engine/io/file_system.h"
#include "engine/image/texture_io.h"
#include "engine/io/texture_files.h"
#include "engine/render/ui_renderer.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/text.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"
#include "ui/loop_list.h"
#include "ui/m_button.h"
#include "ui/ui_mgr.h"
#include "ui/ui_template.h"

namespace paneltest {

// Writes hook calls into `events` as short lines of text, so a test can tell which hook ran, for
// which list and which index. `list` stays null until OnCreate has looked it up by name.
class ListPanel : public MyFramework::BasePanel {
 public:
  MyFramework::LoopList* list = nullptr;
  std::vector<std::string> events;
  void OnCreate() override {
    list = GetUI<MyFramework::LoopList>("ListInstall");
    // Setting the count here binds nothing yet. The rows are filled by the list's check in a later
    // frame, so OnInitItem runs after OnCreate has returned.
    list->SetItemCount(20);
  }
  void OnInitItem(const std::string& listName, engine::SceneObject* item, int index) override {
    auto* controls = item->GetComponent<MyFramework::UITemplate>();
    // Index 0 is the first entry of "controls" in the template, TxtName; BtnDownload is 1.
    // GetControl returns null when the index or type does not fit, so reordering that list breaks
    // this line.
    controls->GetControl<engine::Text>(0)->text = "Package " + std::to_string(index);
    events.push_back("init " + listName + " " + std::to_string(index));
  }
  void OnItemBtnClick(const std::string& listName, engine::SceneObject* item, int index, engine::SceneObject* btn,
                      const std::string& btnName) override {
    // Comparing the button's parent with the item shows that both arguments come from the same
    // row.
    events.push_back("button " + listName + " " + std::to_string(index) + " " + btnName + " " +
                     (btn->Parent() == item ? "inside" : "elsewhere"));
  }
  void OnClick(const std::string& btnName) override { events.push_back("click " + btnName); }
};
// The string is the component type named in the panel's JSON, so the two must change together.
SKYLOFT_REFLECT_PANEL(ListPanel, "paneltest.ListPanel")

}  // namespace paneltest

namespace {

using engine::SceneObject;
using MyFramework::EUILayer;
using MyFramework::UIMgr;
using paneltest::ListPanel;

// References are paths that start below the panel's root object, and sprites are named by package
// and file name without the extension. A row is 95 high with 5 of spacing, so rows repeat each 100
// units in a viewport 300 high; the row and scroll tests depend on these numbers.
const char* kListPanel = R"({
  "name": "ListPanel",
  "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
    {"type": "CanvasGroup"},
    {"type": "Image", "color": "#171C23"},
    {"type": "paneltest.ListPanel", "isDestroyOnHide": false}
  ],
  "children": [
    {"name": "BtnQuit", "components": [
      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "anchoredPosition": [-24, -16], "sizeDelta": [64, 64]},
      {"type": "Image", "sprite": {"asset": "icons/Quit"}},
      {"type": "MyFramework.MButton", "colors": {"disabledColor": "#5B6672", "fadeDuration": 0.1}}]},
    {"name": "ScrollView", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
       "anchoredPosition": [40, -120], "sizeDelta": [1200, 300]},
      {"type": "ScrollRect", "content": {"ref": "ScrollView/Viewport/ListInstall"},
       "viewport": {"ref": "ScrollView/Viewport"}, "inertia": false}],
     "children": [
      {"name": "Viewport", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Image", "color": "#0E1116"}],
       "children": [
        {"name": "ListInstall", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "sizeDelta": [0, 0]},
          {"type": "LoopList", "verticalSpacing": 5, "padding": {"left": 0, "top": 0}}],
         "children": [
          {"name": "Item", "components": [
            {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
             "sizeDelta": [1200, 95]},
            {"type": "Image", "color": "#1F2630"},
            {"type": "ListItem"},
            {"type": "UITemplate", "controls": [
              {"ref": "ScrollView/Viewport/ListInstall/Item/TxtName"},
              {"ref": "ScrollView/Viewport/ListInstall/Item/BtnDownload"}]}],
           "children": [
            {"name": "TxtName", "components": [
              {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
               "anchoredPosition": [24, -12], "sizeDelta": [800, 40]},
              {"type": "Text", "fontSize": 28, "color": "#F2F5F8", "ellipsis": true}]},
            {"name": "BtnDownload", "components": [
              {"type": "RectTransform", "anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "pivot": [1, 0.5],
               "anchoredPosition": [-24, 0], "sizeDelta": [64, 64]},
              {"type": "Image", "sprite": {"asset": "icons/Download"}, "color": "#3DA9FC"},
              {"type": "Button"}]}]}]}]}]}]
})";

// Encodes a 64 x 64 opaque white image, four bytes of 255 per pixel. The width is what the row
// test later reads from the loaded sprite.
std::string Png() {
  engine::Texture t;
  t.width = t.height = 64;
  t.pixels.assign(64 * 64 * 4, 255);
  auto b = engine::EncodePng(t);
  return std::string(b.begin(), b.end());
}

class PanelTemplateTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The event system is one shared object, so it is reset here and again in TearDown to keep
    // pointer state from one test out of the next.
    engine::EventSystem::Current().Reset();
    assets = std::make_unique<skyloft::testing::AssetFolder>();
    assets->AddPackage("icons", {{"Download.png", Png()}, {"Quit.png", Png()}});
    // The panel's JSON uses sprites from "icons", so that package is listed as one this package
    // needs. Canvas.json is read from the source tree, not written by hand, so the panel sits on
    // the real canvas.
    assets->AddPackage("ui",
                       {{"Canvas.json", engine::fs::ReadAllText(std::string(SKYLOFT_SOURCE_DIR) + "/assets/ui/Canvas.json")},
                        {"ListPanel.json", kListPanel}},
                       {"icons"});
    assets->WriteManifest();
    assets->AddResource("Materials/UIOverlay.mat", "{}");
    // The packages and the manifest have to be in place before this call, since the panel is
    // loaded from them. The panel arrives through the callback, and `panel` is null until then.
    UIMgr::Instance().Show<ListPanel>(EUILayer::Bottom, [this](ListPanel* p) { panel = p; });
    Frames(12);  // faded in, rows out
  }
  void TearDown() override {
    engine::EventSystem::Current().Reset();
    EngineTest::TearDown();
  }
  // Gives the centre in canvas units, which the tests pass to the event system unchanged as the
  // pointer position.
  engine::Vector2 CentreOf(SceneObject* obj) { return engine::GetRectTransform(obj)->CanvasRect().Center(); }
  // Null for an index that is not out. A returned row can be reused for another index after a
  // scroll, so fetch it again then.
  SceneObject* Row(int index) { return panel->list->ItemAt(index); }

  std::unique_ptr<skyloft::testing::AssetFolder> assets;
  ListPanel* panel = nullptr;
};

TEST_F(PanelTemplateTest, RowsAreMadeFromTheTemplateAndFilledInByTheHook) {
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->list->Count, 20);
  for (int i = 0; i <= 3; ++i) {
    ASSERT_NE(Row(i), nullptr) << i;
    EXPECT_EQ(Row(i)->Name(), "Item-" + std::to_string(i));
    EXPECT_EQ(Row(i)->FindChild("TxtName")->GetComponent<engine::Text>()->text, "Package " + std::to_string(i));
    // Each row's control table points into the row itself.
    EXPECT_EQ(Row(i)->GetComponent<MyFramework::UITemplate>()->GetChildren(1)->GetSceneObject()->Parent(), Row(i));
  }
  // Row 3 starts at 300, exactly on the viewport's bottom edge, and still counts as in view; row 4
  // starts at 400 and does not.
  EXPECT_EQ(Row(4), nullptr);
  auto* icon = Row(3)->FindChild("BtnDownload")->GetComponent<engine::Image>();
  ASSERT_TRUE(icon->sprite);
  EXPECT_EQ(icon->sprite->width, 64);
  EXPECT_TRUE(icon->material);  // the panel's overlay material reached the copies
}

TEST_F(PanelTemplateTest, TappingARowButtonReachesTheItemHookNotOnClick) {
  SceneObject* btn = Row(2)->FindChild("BtnDownload");
  engine::EventSystem::Current().Click(CentreOf(btn));
  ASSERT_FALSE(panel->events.empty());
  // Set-up has already logged the "init" lines, so only the last entry is compared. A row press
  // that went on to OnClick would put "click BtnDownload" there instead.
  EXPECT_EQ(panel->events.back(), "button ListInstall 2 BtnDownload inside");
  engine::EventSystem::Current().Click(CentreOf(panel->GetSceneObject()->FindChild("BtnQuit")));
  EXPECT_EQ(panel->events.back(), "click BtnQuit");
}

TEST_F(PanelTemplateTest, ScrollingTheWheelBringsNewRowsFromThePool) {
  SceneObject* first = Row(0);
  auto* scroll = panel->GetUI<engine::ScrollRect>("ScrollView");
  ASSERT_NE(scroll, nullptr);
  panel->events.clear();
  engine::EventSystem::Current().Scroll(CentreOf(Row(1)), {0, -100});
  Frames(30);
  float y = panel->list->ListRect()->anchoredPosition->y;
  ASSERT_GT(y, 50.0f) << "the wheel did not move the content";
  int expectedMin = static_cast<int>(y / 100);
  EXPECT_EQ(panel->list->MinIndex(), expectedMin);
  EXPECT_EQ(Row(0) == nullptr, expectedMin > 0);
  if (expectedMin > 0) {
    // The first row's object came back for a later index.
    EXPECT_NE(first->Name(), "Item-0");
  }
  EXPECT_FALSE(panel->events.empty());
}

TEST_F(PanelTemplateTest, MButtonInTheTemplateTintsItsGraphicsWhenDisabled) {
  auto* quit = panel->GetUI<MyFramework::MButton>("BtnQuit");
  ASSERT_NE(quit, nullptr);
  // The disabled colour and the 0.1 second fade come from the JSON, so this also shows that nested
  // colour settings are read from a template. The frames below give the fade time to finish.
  quit->SetInteractable(false);
  Frames(10);
  // The same name finds the image too, because GetUI looks up by name and component type together.
  auto* img = panel->GetUI<engine::Image>("BtnQuit");
  EXPECT_TRUE(engine::NearlyEqual(img->TintColor(), *engine::Color::FromHex("#5B6672")));
}

TEST_F(PanelTemplateTest, RowsShowInsideTheViewportOnly) {
  // Moves the content directly, without pointer input, so the row positions are exact. One frame
  // lets the list follow before the scene is drawn.
  panel->list->ListRect()->anchoredPosition = {0, 50};
  Frames(1);
  engine::UIRenderer renderer;
  engine::Texture frame = renderer.RenderScene(1280, 720);
  // Setting the variable to a folder saves the picture there for viewing; the checks do not depend
  // on it.
  if (std::getenv("SKYLOFT_KEEP_FRAMES")) engine::SavePng(frame, std::string(std::getenv("SKYLOFT_KEEP_FRAMES")) + "/list-panel.png");
  // The viewport spans x 40..1240 and y 120..420 from the top; row 4 (index
  // 3 scrolled up by 50) covers 370..465 of which 420..465 lies outside.
  const uint32_t row = 0x1F2630FF, surface = 0x171C23FF;
  // x = 600 is past the end of the short "Package 3" label and well left of the download button,
  // which covers 1152 to 1216, so the pixel is plain row background.
  EXPECT_EQ(frame.PixelAt(600, 400), row);      // row 4, inside the viewport
  EXPECT_EQ(frame.PixelAt(600, 440), surface);  // its clipped part: the panel shows
  EXPECT_EQ(frame.PixelAt(20, 200), surface);   // left of the viewport
}

}  // namespace
