#include "engine/widgets/scroll_rect.h"

#include <gtest/gtest.h>

#include "engine/widgets/button.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/rect_mask.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

// A vertical list: a 400 x 300 viewport with a content of 1000 anchored and
// pivoted at its top, as a loop list's content is.
class ScrollRectTest : public CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    auto* list = MakeImage(canvas, "ListInstall", 400, 200, 400, 300)->GetSceneObject();
    auto* viewportObj = MakeRect(list, "Viewport", 0, 0, 400, 300);
    viewportObj->AddComponent<RectMask2D>();
    auto* contentObj = SceneObject::Create("Content", viewportObj);
    content = contentObj->AddComponent<RectTransform>();
    content->anchorMin = content->anchorMax = content->pivot = {0, 1};
    content->sizeDelta = {400, 1000};
    scroll = list->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->viewport = viewportObj->GetComponent<RectTransform>();
    center = CenterOf(list);
  }
  float Y() const { return content->anchoredPosition->y; }

  RectTransform* content = nullptr;
  ScrollRect* scroll = nullptr;
  Vector2 center;
};

TEST_F(ScrollRectTest, DraggingMovesTheContentWithThePointerAfterTheThreshold) {
  EventSystem::Current().Drag(center - Vector2{0, 100}, center + Vector2{0, 100}, 10);
  // The drag starts at the first step (20 units, past the threshold of 10).
  EXPECT_FLOAT_EQ(Y(), 180);
  EXPECT_FALSE(scroll->Dragging());
}

TEST_F(ScrollRectTest, ElasticOverscrollSpringsBackAndClampedNeverLeaves) {
  struct Case {
    ScrollRect::MovementType type;
    bool overscrolls;
  };
  for (auto c : {Case{ScrollRect::MovementType::Elastic, true}, Case{ScrollRect::MovementType::Clamped, false}}) {
    content->anchoredPosition = {0, 0};
    scroll->movementType = c.type;
    auto& es = EventSystem::Current();
    es.PointerDown(center);
    es.PointerMove(center - Vector2{0, 20});
    es.PointerMove(center - Vector2{0, 120});  // pull the first row down
    if (c.overscrolls) {
      EXPECT_LT(Y(), -0.01f);
      EXPECT_GT(Y(), -100);  // the rubber band gives less than the pointer moved
    } else {
      EXPECT_FLOAT_EQ(Y(), 0);
    }
    es.PointerUp(center - Vector2{0, 120});
    Frames(72);
    EXPECT_NEAR(Y(), 0, 0.001f);  // back, not still creeping towards it
  }
}

TEST_F(ScrollRectTest, InertiaCarriesAFlickOnAndSlowsDown) {
  auto& es = EventSystem::Current();
  es.PointerDown(center - Vector2{0, 100});
  for (int i = 1; i <= 5; ++i) {
    es.PointerMove(center - Vector2{0, 100.0f - 20 * i});
    Frames(1);
  }
  es.PointerUp(center);
  float released = Y();
  Frames(1);
  float v1 = scroll->Velocity().y;
  EXPECT_GT(v1, 0);
  EXPECT_GT(Y(), released);
  Frames(30);
  EXPECT_LT(scroll->Velocity().y, v1);
  Frames(500);
  EXPECT_EQ(scroll->Velocity().y, 0);
  EXPECT_LE(Y(), 700.01f);  // never past the end for good: 1000 - 300
}

TEST_F(ScrollRectTest, WheelScrollsTowardsLaterRowsAndStopsAtTheEnds) {
  auto& es = EventSystem::Current();
  es.Scroll(center, {0, -50});  // towards the user
  EXPECT_FLOAT_EQ(Y(), 50);
  es.Scroll(center, {0, 100});
  Frames(72);  // elastic: back at the start
  EXPECT_NEAR(Y(), 0, 0.01f);
  scroll->movementType = ScrollRect::MovementType::Clamped;
  es.Scroll(center, {0, -5000});
  EXPECT_FLOAT_EQ(Y(), 700);
}

TEST_F(ScrollRectTest, NormalizedPositionRunsFromTopToBottom) {
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0);
  content->anchoredPosition = {0, 350};
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.5f);
  scroll->SetVerticalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(Y(), 700);
}

TEST_F(ScrollRectTest, DraggingAcrossAButtonScrollsWithoutClicking) {
  auto* row = MakeImage(content->GetSceneObject(), "Item-0", 0, -95, 400, 95);
  auto* rt = row->GetRectTransform();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
  rt->anchoredPosition = {0, 0};
  auto* btn = row->GetSceneObject()->AddComponent<Button>();
  int clicks = 0;
  btn->onClick.AddListener([&] { ++clicks; });
  Vector2 onRow = CenterOf(row->GetSceneObject());
  EventSystem::Current().Drag(onRow, onRow + Vector2{0, 60}, 6);
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(Y(), 0);
  EXPECT_FALSE(btn->IsPressed());
  content->anchoredPosition = {0, 0};
  EventSystem::Current().Click(CenterOf(row->GetSceneObject()));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollRectTest, PointersDoNotReachContentOutsideTheViewport) {
  // A row that hangs below the viewport: its lower part is clipped away.
  auto* row = MakeImage(content->GetSceneObject(), "Item-3", 0, 0, 400, 95);
  auto* rt = row->GetRectTransform();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
  rt->anchoredPosition = {0, -250};
  auto* btn = row->GetSceneObject()->AddComponent<Button>();
  int clicks = 0;
  btn->onClick.AddListener([&] { ++clicks; });
  Rect r = rt->CanvasRect();
  EventSystem::Current().Click({r.x + 10, r.YMax() - 10});  // inside the viewport
  EventSystem::Current().Click({r.x + 10, r.y + 10});       // below it
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace skyloft::testing
