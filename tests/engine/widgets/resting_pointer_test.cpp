// A pointer that rests on the window is tested again every frame (Refresh),
// and the event system keeps its last hit while nothing a hit test reads has
// changed. Whatever moves, appears, goes or changes what takes the pointer
// under a resting pointer must still give the enter and exit events.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/canvas_group.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

class HoverLog : public Component, public IPointerEnterHandler, public IPointerExitHandler {
 public:
  explicit HoverLog(std::vector<std::string>* log) : log_(log) {}
  void OnPointerEnter(PointerEventData&) override { log_->push_back("enter " + ObjectName()); }
  void OnPointerExit(PointerEventData&) override { log_->push_back("exit " + ObjectName()); }

 private:
  std::vector<std::string>* log_;
};

// The pointer rests at (200, 200) from the canvas' lower-left corner.
constexpr Vector2 kRest{200 - 640, 200 - 360};

// The scene of a case: `control` logs its hover; `cover` lies over it where
// a case needs one, `holder` is the parent the control sits in, `second`
// another canvas.
struct Scene {
  SceneObject* canvas = nullptr;
  SceneObject* holder = nullptr;
  SceneObject* control = nullptr;
  Image* cover = nullptr;
  SceneObject* second = nullptr;
  std::vector<std::string>* log = nullptr;

  SceneObject* MakeControl(float x, float y, SceneObject* parent = nullptr) {
    control = MakeImage(parent ? parent : holder, "Control", x, y, 100, 100)->GetSceneObject();
    control->AddComponent<HoverLog>(log);
    return control;
  }
  RectTransform* Rect(SceneObject* o) const { return o->GetComponent<RectTransform>(); }
};

struct RestingCase {
  const char* name;
  std::function<void(Scene&)> build;   // before the pointer comes to rest
  std::function<void(Scene&)> change;  // while it rests
  std::vector<std::string> expected;   // the events the change gives
  bool hoveredAfter;                   // whether the control is hovered then
};

class RestingPointerTest : public CanvasTest, public ::testing::WithParamInterface<RestingCase> {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    scene.canvas = canvas;
    scene.log = &log;
    scene.holder = MakeRect(canvas, "Holder", 0, 0, 1280, 720);
  }
  Scene scene;
  std::vector<std::string> log;
};

TEST_P(RestingPointerTest, TheChangeGivesItsEventsOnTheNextRefresh) {
  const RestingCase& c = GetParam();
  c.build(scene);
  auto& es = EventSystem::Current();
  es.PointerMove(kRest);
  es.Refresh();  // a frame with nothing changed
  log.clear();
  c.change(scene);
  es.Refresh();
  EXPECT_EQ(log, c.expected);
  auto hovered = es.Hovered();
  EXPECT_EQ(std::find(hovered.begin(), hovered.end(), scene.control) != hovered.end(), c.hoveredAfter);
  // And nothing more while it stays as it is.
  es.Refresh();
  es.Refresh();
  EXPECT_EQ(log, c.expected);
}

auto nothing = [](Scene&) {};

// A cover over the control, on its own object above it.
void CoverIt(Scene& s) {
  s.MakeControl(150, 150);
  s.cover = MakeImage(s.holder, "Cover", 100, 100, 200, 200);
}

const RestingCase kCases[] = {
    // What comes under the pointer.
    {"MadeUnderIt", nothing, [](Scene& s) { s.MakeControl(150, 150); }, {"enter Control"}, true},
    {"MovedUnderIt", [](Scene& s) { s.MakeControl(600, 600); },
     [](Scene& s) { s.Rect(s.control)->anchoredPosition = {150, 150}; }, {"enter Control"}, true},
    {"GrownUnderIt", [](Scene& s) { s.MakeControl(250, 250); },
     [](Scene& s) {
       auto* rt = s.Rect(s.control);
       rt->pivot = {1, 1};
       rt->anchoredPosition = {350, 350};
       rt->sizeDelta = {300, 300};
     },
     {"enter Control"}, true},
    {"ScaledUnderIt", [](Scene& s) { s.MakeControl(150, 150)->GetComponent<RectTransform>()->localScale = {0, 0}; },
     [](Scene& s) { s.Rect(s.control)->localScale = {1, 1}; }, {"enter Control"}, true},
    {"ParentScrolledUnderIt",
     [](Scene& s) {
       auto* content = MakeRect(s.holder, "Content", 0, 400, 1280, 720);
       s.MakeControl(150, 150, content);
     },
     [](Scene& s) { s.Rect(s.holder->FindChild("Content"))->anchoredPosition = {0, 0}; }, {"enter Control"}, true},
    {"ParentStretchedUnderIt",
     [](Scene& s) {
       // The control hangs off the top-right corner of an empty rectangle.
       auto* content = MakeRect(s.holder, "Content", 0, 0, 0, 0);
       s.MakeControl(0, 0, content);
       s.Rect(s.control)->anchorMin = s.Rect(s.control)->anchorMax = {1, 1};
       s.Rect(s.control)->anchoredPosition = {22, 78};
     },
     // Stretched to 128 x 72, which takes the control to (150, 150).
     [](Scene& s) { s.Rect(s.holder->FindChild("Content"))->anchorMax = {0.1f, 0.1f}; }, {"enter Control"}, true},
    {"Activated", [](Scene& s) { s.MakeControl(150, 150)->SetActive(false); },
     [](Scene& s) { s.control->SetActive(true); }, {"enter Control"}, true},
    {"MovedInFrontOfItsCover",
     [](Scene& s) {
       CoverIt(s);
     },
     [](Scene& s) { s.control->SetAsLastSibling(); }, {"enter Control"}, true},
    {"ReparentedOutFromUnderItsCover",
     [](Scene& s) {
       CoverIt(s);
       MakeRect(s.canvas, "Top", 0, 0, 1280, 720);
     },
     [](Scene& s) { s.control->SetParent(s.canvas->FindChild("Top")); }, {"enter Control"}, true},
    {"CoverNoLongerARaycastTarget", CoverIt, [](Scene& s) { s.cover->raycastTarget = false; }, {"enter Control"}, true},
    {"CoverDisabled", CoverIt, [](Scene& s) { s.cover->SetEnabled(false); }, {"enter Control"}, true},
    {"CoverDestroyed", CoverIt, [](Scene& s) { SceneObject::Destroy(s.cover->GetSceneObject()); }, {"enter Control"}, true},
    {"CoverStopsBlocking",
     [](Scene& s) {
       CoverIt(s);
       s.cover->GetSceneObject()->AddComponent<CanvasGroup>();
     },
     [](Scene& s) { s.cover->GetSceneObject()->GetComponent<CanvasGroup>()->blocksRaycasts = false; }, {"enter Control"}, true},
    {"CoveringCanvasSortedBelow",
     [](Scene& s) {
       s.MakeControl(150, 150);
       s.second = MakeCanvas("Second");
       s.second->GetComponent<Canvas>()->sortingOrder = 1;
       MakeImage(s.second, "Cover", 0, 0, 1280, 720);
     },
     [](Scene& s) { s.second->GetComponent<Canvas>()->sortingOrder = -1; }, {"enter Control"}, true},

    // What leaves it, or stops taking it.
    {"NoLongerARaycastTarget", [](Scene& s) { s.MakeControl(150, 150); },
     [](Scene& s) { s.control->GetComponent<Image>()->raycastTarget = false; }, {"exit Control"}, false},
    {"Disabled", [](Scene& s) { s.MakeControl(150, 150); },
     [](Scene& s) { s.control->GetComponent<Image>()->SetEnabled(false); }, {"exit Control"}, false},
    {"MovedAway", [](Scene& s) { s.MakeControl(150, 150); },
     [](Scene& s) { s.Rect(s.control)->anchoredPosition = {600, 600}; }, {"exit Control"}, false},
    {"AnchoredAway", [](Scene& s) { s.MakeControl(150, 150); },
     [](Scene& s) { s.Rect(s.control)->anchorMin = s.Rect(s.control)->anchorMax = {0.5f, 0.5f}; }, {"exit Control"},
     false},
    {"PivotMovedAway", [](Scene& s) { s.MakeControl(150, 150); },
     [](Scene& s) { s.Rect(s.control)->pivot = {1, 1}; }, {"exit Control"}, false},
    {"FlattenedUpright", [](Scene& s) { s.MakeControl(150, 150); },
     [](Scene& s) { s.Rect(s.control)->localScale = {s.Rect(s.control)->localScale->x, 0}; }, {"exit Control"}, false},
    // An inactive object takes no events: it is no longer hovered, silently.
    {"Deactivated", [](Scene& s) { s.MakeControl(150, 150); }, [](Scene& s) { s.control->SetActive(false); }, {},
     false},
    {"HolderDeactivated", [](Scene& s) { s.MakeControl(150, 150); }, [](Scene& s) { s.holder->SetActive(false); }, {},
     false},
    {"CoveredByANewControl", [](Scene& s) { s.MakeControl(150, 150); },
     [](Scene& s) { MakeImage(s.holder, "Cover", 100, 100, 200, 200); }, {"exit Control"}, false},
    {"CoverMadeARaycastTargetAgain",
     [](Scene& s) {
       s.MakeControl(150, 150);
       s.cover = MakeImage(s.holder, "Cover", 100, 100, 200, 200);
       s.cover->raycastTarget = false;
     },
     [](Scene& s) { s.cover->raycastTarget = true; }, {"exit Control"}, false},
    {"GroupStopsBlocking",
     [](Scene& s) {
       s.holder->AddComponent<CanvasGroup>();
       s.MakeControl(150, 150);
     },
     [](Scene& s) { s.holder->GetComponent<CanvasGroup>()->blocksRaycasts = false; }, {"exit Control"}, false},
    {"ClippedByAMask",
     [](Scene& s) {
       auto* clip = MakeRect(s.holder, "Clip", 0, 0, 100, 100);
       clip->AddComponent<RectMask2D>()->SetEnabled(false);
       s.MakeControl(150, 150, clip);
     },
     [](Scene& s) { s.holder->FindChild("Clip")->GetComponent<RectMask2D>()->SetEnabled(true); }, {"exit Control"}, false},
    {"ClippedByAScrollViewport",
     [](Scene& s) {
       auto* view = MakeRect(s.holder, "View", 0, 0, 100, 100);
       view->AddComponent<ScrollRect>();
       s.MakeControl(150, 150, view);
     },
     [](Scene& s) {
       auto* view = s.holder->FindChild("View");
       view->GetComponent<ScrollRect>()->viewport = s.Rect(view);
     },
     {"exit Control"}, false},
    {"ClipShrunk",
     [](Scene& s) {
       s.holder->AddComponent<RectMask2D>();
       s.MakeControl(150, 150);
     },
     [](Scene& s) { s.Rect(s.holder)->sizeDelta = {100, 100}; }, {"exit Control"}, false},

    // What changes nothing a hit test reads.
    {"ColourChanged", [](Scene& s) { s.MakeControl(150, 150); },
     [](Scene& s) { s.control->GetComponent<Image>()->color = Color::FromRgba32(0x336699FF); }, {}, true},
    {"SomethingElseMoved",
     [](Scene& s) {
       s.MakeControl(150, 150);
       MakeImage(s.holder, "Other", 600, 600, 50, 50);
     },
     [](Scene& s) { s.Rect(s.holder->FindChild("Other"))->anchoredPosition = {700, 500}; }, {}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, RestingPointerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RestingCase>& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, AKeptHitFollowsThePointerWhenItMovesAgain) {
  std::vector<std::string> log;
  auto* a = MakeImage(canvas, "A", 100, 100, 100, 100)->GetSceneObject();
  a->AddComponent<HoverLog>(&log);
  auto* b = MakeImage(canvas, "B", 400, 100, 100, 100)->GetSceneObject();
  b->AddComponent<HoverLog>(&log);
  auto& es = EventSystem::Current();
  es.PointerMove(CenterOf(a));
  es.Refresh();
  es.PointerMove(CenterOf(b));
  es.Refresh();
  es.PointerMove(CenterOf(a));
  EXPECT_EQ(log, (std::vector<std::string>{"enter A", "exit A", "enter B", "exit B", "enter A"}));
  // After a reset the same point is tested afresh.
  es.Reset();
  log.clear();
  es.PointerMove(CenterOf(a));
  EXPECT_EQ(log, (std::vector<std::string>{"enter A"}));
}

}  // namespace
}  // namespace skyloft::testing
