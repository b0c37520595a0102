#include "engine/scene/rect_transform.h"

#include <gtest/gtest.h>

#include "engine/scene/instantiate.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scroll_rect.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using engine::Rect;
using engine::RectTransform;
using engine::Vector2;

class RectTransformTest : public EngineTest {};

TEST_F(RectTransformTest, RootCanvasCoversTheReferenceSizeAroundTheOrigin) {
  auto* canvas = MakeCanvas();
  EXPECT_EQ(canvas->GetComponent<RectTransform>()->CanvasRect(), (Rect{-640, -360, 1280, 720}));
}

TEST_F(RectTransformTest, StretchedChildWithZeroOffsetsCoversItsParent) {
  auto* canvas = MakeCanvas();
  auto* panel = MakeRect(canvas, "Panel", 100, 50, 10, 10);
  auto* rt = panel->GetComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->SetOffsetMin({0, 0});
  rt->SetOffsetMax({0, 0});
  EXPECT_EQ(rt->CanvasRect(), (Rect{-640, -360, 1280, 720}));
  EXPECT_EQ(rt->sizeDelta, (Vector2{0, 0}));
}

TEST_F(RectTransformTest, OffsetsAreTheCornersDistancesFromTheirAnchors) {
  struct Case {
    Vector2 anchorMin, anchorMax, pivot, offsetMin, offsetMax;
    Rect expected;  // in the canvas, whose parent rect is (-640,-360,1280,720)
  };
  const Case cases[] = {
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {10, 20}, {-30, -40}, {-630, -340, 1240, 660}},
      {{0, 1}, {0, 1}, {0, 1}, {24, -120}, {224, -24}, {-616, 240, 200, 96}},
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-420, -260}, {420, 260}, {-420, -260, 840, 520}},
      {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 72}, {-640, -360, 1280, 72}},
  };
  for (const auto& c : cases) {
    auto* canvas = MakeCanvas();
    auto* rt = engine::SceneObject::Create("R", canvas)->AddComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->SetOffsetMin(c.offsetMin);
    rt->SetOffsetMax(c.offsetMax);
    EXPECT_EQ(rt->CanvasRect(), c.expected);
    EXPECT_EQ(rt->OffsetMin(), c.offsetMin);
    EXPECT_EQ(rt->OffsetMax(), c.offsetMax);
  }
}

TEST_F(RectTransformTest, LocalPositionIsThePivotRelativeToTheParentsPivot) {
  auto* canvas = MakeCanvas();
  // A content rectangle anchored at the top-left of its parent, pivot at its
  // top-left, like a list's content.
  auto* content = engine::SceneObject::Create("Content", canvas)->AddComponent<RectTransform>();
  content->anchorMin = content->anchorMax = {0, 1};
  content->pivot = {0, 1};
  content->sizeDelta = {1200, 1000};
  content->anchoredPosition = {0, 0};
  EXPECT_EQ(content->LocalPosition(), (engine::Vector3{-640, 360, 0}));
  auto* item = engine::SceneObject::Create("Item", content->GetSceneObject())->AddComponent<RectTransform>();
  item->anchorMin = item->anchorMax = {0, 1};
  item->pivot = {0, 1};
  item->sizeDelta = {1200, 95};
  item->SetLocalPosition({0, -100, 0});
  EXPECT_EQ(item->anchoredPosition, (Vector2{0, -100}));
  EXPECT_EQ(item->CanvasRect(), (Rect{-640, 360 - 195, 1200, 95}));
  content->anchoredPosition = {0, 100};  // scrolled one row
  EXPECT_EQ(item->CanvasRect(), (Rect{-640, 360 - 95, 1200, 95}));
  EXPECT_EQ(item->CanvasToLocal({-640, 265}), (Vector2{0, -95}));
}

TEST_F(RectTransformTest, ScaleAppliesToChildren) {
  auto* canvas = MakeCanvas();
  auto* box = MakeRect(canvas, "Box", 640, 360, 100, 100);
  box->GetComponent<RectTransform>()->localScale = {2, 2};
  auto* inner = MakeRect(box, "Inner", 10, 10, 10, 10);
  EXPECT_EQ(inner->GetComponent<RectTransform>()->CanvasRect(), (Rect{20, 20, 20, 20}));
}

TEST_F(RectTransformTest, InstantiateCopiesTheTreeAndItsLayout) {
  auto* canvas = MakeCanvas();
  auto* item = MakeRect(canvas, "Item", 5, 6, 70, 80);
  MakeRect(item, "Child", 1, 2, 3, 4)->SetActive(false);
  auto* copy = engine::Instantiate(item, canvas);
  EXPECT_NE(copy, item);
  EXPECT_EQ(copy->Name(), "Item");
  EXPECT_EQ(copy->Parent(), canvas);
  EXPECT_EQ(copy->GetComponent<RectTransform>()->CanvasRect(), item->GetComponent<RectTransform>()->CanvasRect());
  ASSERT_NE(copy->FindChild("Child"), nullptr);
  EXPECT_FALSE(copy->FindChild("Child")->ActiveSelf());
  EXPECT_EQ(copy->FindChild("Child")->GetComponent<RectTransform>()->sizeDelta, (Vector2{3, 4}));
}

// A component that cannot be copied.
struct Unclonable : engine::Component {};

TEST_F(RectTransformTest, InstantiatePointsReferencesInsideTheTreeAtTheCopies) {
  auto* canvas = MakeCanvas();
  auto* outside = MakeImage(canvas, "Outside", 0, 0, 10, 10);
  auto* list = MakeRect(canvas, "ListInstall", 0, 0, 400, 300);
  auto* viewport = MakeRect(list, "Viewport", 0, 0, 400, 300);
  auto* content = MakeRect(viewport, "Content", 0, 0, 400, 900);
  auto* sr = list->AddComponent<engine::ScrollRect>();
  sr->viewport = viewport->GetComponent<RectTransform>();
  sr->content = content->GetComponent<RectTransform>();
  auto* btnImg = MakeImage(content, "BtnDownload", 0, 0, 64, 64);
  auto* btn = btnImg->GetSceneObject()->AddComponent<engine::Button>();
  btn->targetGraphic = outside;  // a reference out of the tree stays as it is
  list->AddComponent<Unclonable>();

  ConsoleCapture console;
  auto* copy = engine::Instantiate(list, canvas);
  auto* csr = copy->GetComponent<engine::ScrollRect>();
  EXPECT_EQ(csr->viewport, copy->FindChild("Viewport")->GetComponent<RectTransform>());
  EXPECT_EQ(csr->content, copy->FindChild("Viewport/Content")->GetComponent<RectTransform>());
  EXPECT_EQ(copy->FindChild("Viewport/Content/BtnDownload")->GetComponent<engine::Button>()->targetGraphic, outside);
  EXPECT_EQ(copy->GetComponent<Unclonable>(), nullptr);
  EXPECT_TRUE(console.Contains("left out", engine::LogType::Warning));
  EXPECT_EQ(sr->content, content->GetComponent<RectTransform>());  // the original is untouched
}

// The canvas rectangle at every depth of a long chain with mixed anchors,
// pivots and scales is the object's own rectangle carried to the canvas
// point by point (deeper than the levels worked out at once, too).
TEST_F(RectTransformTest, CanvasRectAgreesWithPointsCarriedToTheCanvasAtAnyDepth) {
  engine::SceneObject* parent = MakeCanvas();
  for (int depth = 0; depth < 40; ++depth) {
    auto* obj = engine::SceneObject::Create("Level-" + std::to_string(depth), parent);
    auto* rt = obj->AddComponent<RectTransform>();
    float f = static_cast<float>(depth % 5);
    rt->anchorMin = {0.1f * f, 0.05f * f};
    rt->anchorMax = {0.5f + 0.1f * f, 0.9f - 0.05f * f};
    rt->pivot = {0.2f * f, 1 - 0.2f * f};
    rt->anchoredPosition = {3 - f, 2 * f - 1};
    rt->sizeDelta = {4 - f, f - 2};
    rt->localScale = {depth % 3 == 0 ? 1.25f : 1.0f, depth % 4 == 1 ? 0.8f : 1.0f};
    Rect local = rt->GetRect();
    Vector2 a = rt->LocalToCanvas(local.Min()), b = rt->LocalToCanvas(local.Max());
    Rect expected = Rect::FromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
    EXPECT_EQ(rt->CanvasRect(), expected) << "at depth " << depth;
    parent = obj;
  }
}

}  // namespace
}  // namespace skyloft::testing
