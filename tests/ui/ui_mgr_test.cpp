/*
 * Exercises the panel manager through its singleton: each test starts from a fixture that writes
 * panel templates into a temporary asset package, then shows and hides panels and steps frames. A
 * synchronous Show gives its result inside the call, while ShowAsync of a panel not yet loaded and
 * the end of a fade both need Frames to run. The panel classes count their hooks, so a test can
 * tell a panel that was shown again from one that was created anew. Which panel survives a hide
 * depends on the flag in its template, not on its class.
 */
#include "ui/ui_mgr.h"

#include <gtest/gtest.h>

#include "engine/io/file_system.h"
#include "engine/scene/scene.h"
#include "engine/widgets/button.h"
#include "engine/widgets/canvas_group.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"

namespace uimgrtest {

// Counts its hooks; the templates below set which one is kept on hide.
class FadePanel : public MyFramework::BasePanel {
 public:
  // Per instance, so a count of 1 after a second Show can mean a new object; compare pointers or
  // creates to tell the two apart.
  int shows = 0, clears = 0, creates = 0;
  void OnCreate() override { ++creates; }
  // The override counts first and then hands on to the base, so the panel keeps the base behaviour
  // for being shown. OnCreate and OnClear above and below only count.
  void OnShow() override {
    ++shows;
    BasePanel::OnShow();
  }
  void OnClear() override { ++clears; }
};
// Adds nothing, but needs to be a type of its own because the manager files panels under the class
// name, such as "FadePanel" in panelDic. The same goes for the three classes after it.
class KeptPanel : public FadePanel {};
// The fixture has no template of this name, so a request fails at finding the asset.
class NoTemplatePanel : public FadePanel {};
// Has a template, but the panel component in it is KeptPanel, so the asset loads and the failure
// comes from not finding a WrongPanel on it.
class WrongPanel : public FadePanel {};
// Its template names a component type, "Nope", that is not known, so building the object fails.
class BrokenPanel : public FadePanel {};

// Only the two types that templates name are registered. The FadePanel template uses the full name
// given here and the KeptPanel one just "KeptPanel", so the tests rely on both forms being found.
SKYLOFT_REFLECT_PANEL(FadePanel, "uimgrtest.FadePanel")
SKYLOFT_REFLECT_PANEL(KeptPanel, "uimgrtest.KeptPanel")

}  // namespace uimgrtest

namespace {

using engine::SceneObject;
using MyFramework::EUILayer;
using MyFramework::UIMgr;
using uimgrtest::FadePanel;
using uimgrtest::KeptPanel;

// Builds the JSON for one panel with a BtnClose child. The offsets and the anchored position are
// deliberately not zero: a panel placed by the manager must end with zero offsets, which would
// prove nothing if the template already had them. The name and type are pasted in unescaped, so
// they must not hold quotes or backslashes.
std::string PanelTemplate(const std::string& name, const std::string& type, bool destroyOnHide) {
  return R"({"name": ")" + name + R"(", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [10, 20], "offsetMax": [-30, -40],
       "anchoredPosition": [5, 5]},
      {"type": "CanvasGroup"},
      {"type": ")" + type + R"(", "isDestroyOnHide": )" + (destroyOnHide ? "true" : "false") + R"(}],
    "children": [{"name": "BtnClose", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]})";
}

// Gives each test its own asset folder on top of the engine set-up, plus short ways to reach the
// manager and a panel's alpha.
class UIMgrTest : public skyloft::testing::EngineTest {
 protected:
  // The base set-up runs first, then the packages are added, and the manifest is written after
  // them so that it can cover them. A test must not touch the manager before this is done, since
  // its canvas comes from the "ui" package.
  void SetUp() override {
    EngineTest::SetUp();
    assets = std::make_unique<skyloft::testing::AssetFolder>();
    // The canvas is the real one from the source tree, so a change to its layers or size there can
    // fail these tests. The panels are made up here.
    assets->AddPackage("ui", {{"Canvas.json", engine::fs::ReadAllText(std::string(SKYLOFT_SOURCE_DIR) + "/assets/ui/Canvas.json")},
                              {"FadePanel.json", PanelTemplate("FadePanel", "uimgrtest.FadePanel", true)},
                              {"KeptPanel.json", PanelTemplate("KeptPanel", "KeptPanel", false)},
                              {"WrongPanel.json", PanelTemplate("WrongPanel", "KeptPanel", false)},
                              {"BrokenPanel.json", R"({"name": "BrokenPanel", "components": [{"type": "Nope"}]})"}});
    assets->WriteManifest();
    assets->AddResource("Materials/UIOverlay.mat", "{}");
  }
  // Held for the length of the test, because loads started in the test body read from it.
  std::unique_ptr<skyloft::testing::AssetFolder> assets;
  UIMgr& ui() { return UIMgr::Instance(); }
  // Needs a panel that is not null and has its canvasGroup set; the PanelTemplate ones carry a
  // CanvasGroup for that.
  float Alpha(MyFramework::BasePanel* p) { return p->canvasGroup->alpha; }
};

TEST_F(UIMgrTest, CanvasHasThreeLayersInDrawingOrderAndSurvivesSceneChanges) {
  auto& m = ui();
  ASSERT_TRUE(m.canvas && m.bottom && m.middle && m.top);
  SceneObject* canvas = m.canvas->GetSceneObject();
  EXPECT_EQ(canvas->Name(), "Canvas");
  // Siblings with a higher index draw later, so Bottom, Middle and Top must be 0, 1 and 2 for the
  // layers to cover one another in that order.
  EXPECT_EQ(m.bottom->GetSceneObject()->GetSiblingIndex(), 0);
  EXPECT_EQ(m.middle->GetSceneObject()->GetSiblingIndex(), 1);
  EXPECT_EQ(m.top->GetSceneObject()->GetSiblingIndex(), 2);
  EXPECT_EQ(m.top->GetRect().width, 1280);
  EXPECT_EQ(m.top->GetRect().height, 720);
  // The builder is empty, so the new scene adds no canvas of its own and the check below is about
  // the old object.
  engine::Scene::Current().RegisterBuilder("Other", [] {});
  engine::Scene::Current().Load("Other");
  EXPECT_FALSE(canvas->IsDestroyed());
}

TEST_F(UIMgrTest, ShowPlacesRegistersFadesInAndCallsBack) {
  FadePanel* got = nullptr;
  // No frame runs between this call and the check of got, so the callback has to come from inside
  // Show.
  ui().Show<FadePanel>(EUILayer::Middle, [&](FadePanel* p) { got = p; });
  ASSERT_NE(got, nullptr);
  SceneObject* obj = got->GetSceneObject();
  EXPECT_EQ(obj->Parent(), ui().middle->GetSceneObject());
  auto* rt = engine::GetRectTransform(obj);
  // The template says (10, 20) and (-30, -40); zeros show that placing the panel stretched it over
  // its layer.
  EXPECT_EQ(rt->OffsetMin(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rt->OffsetMax(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rt->localScale, (engine::Vector2{1, 1}));
  EXPECT_EQ(ui().GetPanel<FadePanel>(), got);
  // KeptPanel derives from FadePanel, yet the lookup goes by the requested type, so showing one
  // does not make the other appear.
  EXPECT_EQ(ui().GetPanel<KeptPanel>(), nullptr);
  EXPECT_EQ(ui().panelDic.at("FadePanel"), got);
  EXPECT_TRUE(ui().IsShow<FadePanel>());
  EXPECT_EQ(got->shows, 1);
  // The fade starts from fully transparent in the same call, and twelve frames are enough to bring
  // it to 1.
  EXPECT_FLOAT_EQ(Alpha(got), 0);
  Frames(12);
  EXPECT_GE(Alpha(got), 1.0f);
}

// A request for a panel already on screen is dropped whole: no callback, no second OnShow and no
// move to the layer asked for. Callers must not wait for the callback in that case.
TEST_F(UIMgrTest, ShowingAShownPanelChangesNothing) {
  ui().Show<FadePanel>(EUILayer::Bottom);
  int calls = 0;
  ui().Show<FadePanel>(EUILayer::Top, [&](FadePanel*) { ++calls; });
  ui().ShowAsync<FadePanel>(EUILayer::Top, [&](FadePanel*) { ++calls; });
  // Gives a load time to finish, in case ShowAsync had started one by mistake.
  Frames(2);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ui().GetPanel<FadePanel>()->shows, 1);
  EXPECT_EQ(ui().GetPanel<FadePanel>()->GetSceneObject()->Parent(), ui().bottom->GetSceneObject());
}

TEST_F(UIMgrTest, KeptPanelIsDeactivatedAfterItsFadeAndShownAgainAsTheSameInstance) {
  ui().Show<KeptPanel>(EUILayer::Bottom);
  KeptPanel* panel = ui().GetPanel<KeptPanel>();
  Frames(12);
  // OnClear runs inside Hide, before the fade, while the object stays active until the fade has
  // ended.
  ui().Hide<KeptPanel>();
  EXPECT_EQ(panel->clears, 1);
  // While it fades, it is still shown and Show does nothing.
  EXPECT_TRUE(ui().IsShow<KeptPanel>());
  // Asked for in the middle of the fade, so it neither stops the fade nor queues a new show: after
  // twelve frames the panel is hidden all the same.
  ui().Show<KeptPanel>(EUILayer::Top);
  EXPECT_EQ(panel->shows, 1);
  Frames(12);
  EXPECT_FALSE(panel->GetSceneObject()->ActiveSelf());
  EXPECT_FALSE(ui().IsShow<KeptPanel>());
  // A kept panel stays registered while hidden, so GetPanel returning a pointer does not mean that
  // it is visible; IsShow tells that.
  EXPECT_EQ(ui().GetPanel<KeptPanel>(), panel);

  KeptPanel* again = nullptr;
  ui().Show<KeptPanel>(EUILayer::Top, [&](KeptPanel* p) { again = p; });
  EXPECT_EQ(again, panel);
  EXPECT_EQ(panel->shows, 2);
  EXPECT_EQ(panel->creates, 1);
  // The old instance fades in from 0 again, as a new one would, though OnCreate is not run a
  // second time.
  EXPECT_FLOAT_EQ(Alpha(panel), 0);
  EXPECT_EQ(panel->GetSceneObject()->Parent(), ui().bottom->GetSceneObject());  // the layer is ignored
  EXPECT_TRUE(ui().IsShow<KeptPanel>());
}

TEST_F(UIMgrTest, ShowAsyncOfAHiddenKeptPanelShowsItAgainAtOnce) {
  ui().Show<KeptPanel>(EUILayer::Bottom);
  KeptPanel* panel = ui().GetPanel<KeptPanel>();
  // Hidden before a single frame has run, so the fade-out starts while the fade-in has made no
  // progress; it must still end with the panel inactive.
  ui().Hide<KeptPanel>();
  Frames(12);
  ASSERT_FALSE(ui().IsShow<KeptPanel>());
  KeptPanel* again = nullptr;
  ui().ShowAsync<KeptPanel>(EUILayer::Top, [&](KeptPanel* p) { again = p; });
  EXPECT_EQ(again, panel);  // no load: the same instance, inside the call
  EXPECT_FALSE(ui().IsLoading("KeptPanel"));
  EXPECT_TRUE(ui().IsShow<KeptPanel>());
  EXPECT_EQ(panel->shows, 2);
}

TEST_F(UIMgrTest, DestroyOnHidePanelCountsAsShownUntilItsFadeEndsThenGoes) {
  ui().Show<FadePanel>(EUILayer::Bottom);
  FadePanel* first = ui().GetPanel<FadePanel>();
  // The token expires with the panel, which lets the test see the destruction without reading
  // through first, a pointer that dangles afterwards.
  std::weak_ptr<void> alive = first->AliveToken();
  Frames(12);
  ui().Hide<FadePanel>();
  ui().Hide<FadePanel>();  // a second hide while fading is ignored
  EXPECT_EQ(first->clears, 1);
  EXPECT_TRUE(ui().IsShow<FadePanel>());
  ui().Show<FadePanel>(EUILayer::Bottom);
  // The Show during the fade was ignored, so the panel still goes. This is the last time first may
  // be used.
  EXPECT_EQ(first->shows, 1);
  Frames(12);
  EXPECT_TRUE(alive.expired());
  EXPECT_FALSE(ui().panelDic.count("FadePanel"));
  EXPECT_FALSE(ui().IsShow<FadePanel>());
  ui().Show<FadePanel>(EUILayer::Bottom);
  ASSERT_NE(ui().GetPanel<FadePanel>(), nullptr);
  // A count of 1 here belongs to a new object, built from the template again after the old entry
  // had left panelDic.
  EXPECT_EQ(ui().GetPanel<FadePanel>()->shows, 1);
}

TEST_F(UIMgrTest, HideOfAPanelNeverShownDoesNothing) {
  ui().Hide<FadePanel>();
  EXPECT_FALSE(ui().IsShow<FadePanel>());
  EXPECT_EQ(ui().GetPanel<FadePanel>(), nullptr);
}

TEST_F(UIMgrTest, PendingShowAsyncIsNotRegisteredUntilItsLoadCompletes) {
  FadePanel* got = nullptr;
  int calls = 0;
  ui().ShowAsync<FadePanel>(EUILayer::Top, [&](FadePanel* p) {
    got = p;
    ++calls;
  });
  // A second request while the first is in flight is ignored.
  ui().ShowAsync<FadePanel>(EUILayer::Top, [&](FadePanel*) { ++calls; });
  EXPECT_TRUE(ui().IsLoading("FadePanel"));
  // Hiding does not cancel a load in flight. There is no registered panel to hide yet, so the
  // panel still appears on the next frame.
  ui().Hide<FadePanel>();
  EXPECT_EQ(ui().GetPanel<FadePanel>(), nullptr);
  EXPECT_FALSE(ui().IsShow<FadePanel>());
  Frames(1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got->GetSceneObject()->Parent(), ui().top->GetSceneObject());
  EXPECT_EQ(ui().GetPanel<FadePanel>(), got);
  int panels = 0;
  // Each comparison adds 0 or 1, so the sum is the number of panels of that name; 2 would mean
  // that the ignored request had built one too.
  for (auto& c : ui().top->GetSceneObject()->Children()) panels += c->Name() == "FadePanel";
  EXPECT_EQ(panels, 1);
  EXPECT_FALSE(ui().IsLoading("FadePanel"));
}

TEST_F(UIMgrTest, LayerOutsideTheThreeLeavesThePanelAtTheTopOfTheSceneButRegistersIt) {
  // The value 5 matches none of the three layers, so no parent is chosen. The panel is still
  // registered and its offsets and position are still set to zero, now relative to no parent.
  ui().Show<FadePanel>(static_cast<EUILayer>(5));
  FadePanel* panel = ui().GetPanel<FadePanel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetSceneObject()->Parent(), nullptr);
  EXPECT_EQ(engine::GetRectTransform(panel->GetSceneObject())->OffsetMin(), (engine::Vector2{0, 0}));
  EXPECT_EQ(engine::GetRectTransform(panel->GetSceneObject())->LocalPosition(), (engine::Vector3{0, 0, 0}));
}

TEST_F(UIMgrTest, MissingTemplateIsLoggedByNameAndNothingIsPlaced) {
  skyloft::testing::ConsoleCapture console;
  int calls = 0;
  ui().Show<uimgrtest::NoTemplatePanel>(EUILayer::Top, [&](uimgrtest::NoTemplatePanel*) { ++calls; });
  // The synchronous and the asynchronous path are both checked; for the second, the error is only
  // certain to be logged once frames have run.
  ui().ShowAsync<uimgrtest::WrongPanel>(EUILayer::Top, [&](uimgrtest::WrongPanel*) { ++calls; });
  Frames(2);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(console.Contains("ui/NoTemplatePanel", engine::LogType::Error));
  EXPECT_TRUE(console.Contains("ui/WrongPanel", engine::LogType::Error));
  EXPECT_TRUE(ui().panelDic.empty());
  // The WrongPanel template can be built, so this also checks that no half-made object stays
  // behind in the layer.
  EXPECT_EQ(ui().top->GetSceneObject()->ChildCount(), 0u);
  EXPECT_FALSE(ui().IsLoading("WrongPanel"));
}

TEST_F(UIMgrTest, FailedAsyncLoadCanBeAskedForAgain) {
  skyloft::testing::ConsoleCapture console;
  ui().ShowAsync<uimgrtest::BrokenPanel>(EUILayer::Top);
  EXPECT_TRUE(ui().IsLoading("BrokenPanel"));
  Frames(2);
  EXPECT_FALSE(ui().IsLoading("BrokenPanel"));
  EXPECT_TRUE(console.Contains("Nope", engine::LogType::Exception));
  // Accepted as a new load, since the failure cleared the loading mark. Were the mark left set,
  // this request would be ignored as a duplicate and the panel could not be asked for again.
  ui().ShowAsync<uimgrtest::BrokenPanel>(EUILayer::Top);
  EXPECT_TRUE(ui().IsLoading("BrokenPanel"));
  Frames(2);
  EXPECT_EQ(ui().GetPanel<uimgrtest::BrokenPanel>(), nullptr);
}

TEST_F(UIMgrTest, CustomEventListenersAddOneEntryPerCall) {
  ui().Show<FadePanel>(EUILayer::Bottom);
  auto* btn = ui().GetPanel<FadePanel>()->GetUI<engine::Button>("BtnClose");
  int clicks = 0;
  ui().AddCustomEventListener(btn, engine::EventTriggerType::PointerClick, [&](engine::PointerEventData&) { ++clicks; });
  ui().AddCustomEventListener(btn, engine::EventTriggerType::PointerClick, [&](engine::PointerEventData&) { ++clicks; });
  // A null control is tolerated and adds nothing, so the count below stays at 2.
  ui().AddCustomEventListener(nullptr, engine::EventTriggerType::PointerClick, [&](engine::PointerEventData&) {});
  // AddCustomEventListener puts the trigger on the button's own object and reuses it for the
  // second call, which is why both entries are in one list.
  auto* trigger = btn->GetSceneObject()->GetComponent<engine::EventTrigger>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->triggers.size(), 2u);
  engine::PointerEventData e;
  // Called directly, without the event system, so just the entries are tested; each of the two
  // adds one to clicks.
  trigger->OnPointerClick(e);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
