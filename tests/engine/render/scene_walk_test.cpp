// Drawing and hit tests read one walk of the scene: what shows at a point is
// what a pointer there hits, under clips of masks and scroll viewports; and
// each reader's own group rules (alpha for drawing, blocksRaycasts for hits)
// sit on top of it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/render/ui_renderer.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

uint32_t Rgba(Color c) {
  auto channel = [](float f) { return static_cast<uint32_t>(std::lround(f * 255)); };
  return channel(c.r) << 24 | channel(c.g) << 16 | channel(c.b) << 8 | channel(c.a);
}

class SceneWalkTest : public CanvasTest {
 protected:
  // The colour of the pixel whose centre is canvas point `p` (1280 x 720
  // frames place the canvas one pixel per unit).
  static uint32_t PixelAt(const Texture& frame, Vector2 p) {
    return frame.PixelAt(static_cast<int>(p.x + 640), static_cast<int>(360 - p.y));
  }
};

TEST_F(SceneWalkTest, WhatShowsAtAPointIsWhatAPointerThereHits) {
  // Opaque images of distinct colours: overlapping siblings, an image wider
  // than the mask over it, a scrolled list whose viewport clips (the scroll
  // view on the viewport's parent), a mask that is switched off, and a
  // mask inside the list's viewport.
  uint32_t next = 0x102030FF;
  auto image = [&](SceneObject* parent, const std::string& name, float x, float y, float w, float h) {
    next += 0x0A0B0C00;
    return MakeImage(parent, name, x, y, w, h, Color::FromRgba32(next));
  };
  image(canvas, "Back", 0, 0, 1280, 720);
  image(canvas, "Low", 100, 100, 200, 200);
  image(canvas, "High", 200, 200, 200, 200);
  auto* masked = MakeRect(canvas, "Masked", 500, 100, 100, 100);
  masked->AddComponent<RectMask2D>();
  image(masked, "Wide", -50, 20, 200, 60);
  auto* unmasked = MakeRect(canvas, "Unmasked", 500, 400, 100, 100);
  unmasked->AddComponent<RectMask2D>()->SetEnabled(false);
  image(unmasked, "Free", -50, 20, 200, 60);
  auto* list = MakeRect(canvas, "List", 800, 100, 300, 300);
  auto* viewport = MakeRect(list, "Viewport", 0, 0, 300, 300);
  auto* content = MakeRect(viewport, "Content", 0, -150, 300, 600);
  auto* scroll = list->AddComponent<ScrollRect>();
  scroll->viewport = viewport->GetComponent<RectTransform>();
  scroll->content = content->GetComponent<RectTransform>();
  for (int i = 0; i < 6; ++i) image(content, "Row" + std::to_string(i), 0, i * 100.0f, 300, 90);
  auto* inner = MakeRect(content, "Inner", 50, 420, 60, 60);
  inner->AddComponent<RectMask2D>();
  image(inner, "InnerWide", -40, 10, 140, 40);

  UIRenderer renderer;
  Texture frame = renderer.RenderScene(1280, 720);
  int checked = 0;
  for (float y = -355.5f; y < 360; y += 10) {
    for (float x = -635.5f; x < 640; x += 10) {
      Vector2 p{x, y};
      Graphic* hit = EventSystem::Current().Raycast(p);
      ASSERT_NE(hit, nullptr) << x << ", " << y;
      EXPECT_EQ(PixelAt(frame, p), Rgba(hit->color)) << hit->ObjectName() << " at " << x << ", " << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

struct GroupCase {
  const char* name;
  // Groups on the panel's parent and on the panel (in component order).
  std::function<void(CanvasGroup* parent, CanvasGroup* first, CanvasGroup* second)> set;
  int grey;   // the panel's drawn grey level (0..255) over black
  bool hit;   // whether a pointer on the panel hits it
};

class GroupRulesTest : public SceneWalkTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupRulesTest, DrawingAndHitsApplyTheirOwnRules) {
  MakeImage(canvas, "Back", 0, 0, 1280, 720, Color::FromRgba32(0x000000FF));
  auto* holder = MakeRect(canvas, "Holder", 100, 100, 400, 400);
  auto* parentGroup = holder->AddComponent<CanvasGroup>();
  auto* panel = MakeImage(holder, "Panel", 50, 50, 200, 200);
  auto* first = panel->GetSceneObject()->AddComponent<CanvasGroup>();
  auto* second = panel->GetSceneObject()->AddComponent<CanvasGroup>();
  GetParam().set(parentGroup, first, second);

  UIRenderer renderer;
  Texture frame = renderer.RenderScene(1280, 720);
  Vector2 centre = CenterOf(panel->GetSceneObject());
  uint32_t pixel = PixelAt(frame, centre);
  EXPECT_NEAR(static_cast<int>(pixel >> 24), GetParam().grey, 1);
  EXPECT_EQ(EventSystem::Current().Raycast(centre) == panel, GetParam().hit);
}

const GroupCase kGroupCases[] = {
    {"AlphasMultiply", [](CanvasGroup* p, CanvasGroup* a, CanvasGroup* b) { p->alpha = 0.5f; a->alpha = 0.5f; b->alpha = 1; },
     64, true},
    // The second group on the object ignores every group before it, the
    // first one on its own object as well.
    {"TheLaterGroupIgnoresTheEarlierOnTheSameObject",
     [](CanvasGroup* p, CanvasGroup* a, CanvasGroup* b) {
       p->alpha = 0.5f;
       a->alpha = 0.5f;
       b->alpha = 0.8f;
       b->ignoreParentGroups = true;
     },
     204, true},
    {"TheEarlierGroupIgnoresOnlyTheParent",
     [](CanvasGroup* p, CanvasGroup* a, CanvasGroup* b) {
       p->alpha = 0.2f;
       a->ignoreParentGroups = true;
       b->alpha = 0.5f;
     },
     128, true},
    // A panel fading in from alpha 0 still takes its clicks.
    {"TransparentStillTakesPointers", [](CanvasGroup* p, CanvasGroup*, CanvasGroup*) { p->alpha = 0; }, 0, true},
    {"ParentBlocks", [](CanvasGroup* p, CanvasGroup*, CanvasGroup*) { p->blocksRaycasts = false; }, 255, false},
    {"OwnGroupBlocks", [](CanvasGroup*, CanvasGroup*, CanvasGroup* b) { b->blocksRaycasts = false; }, 255, false},
    {"IgnoringParentsLetsPointersThrough",
     [](CanvasGroup* p, CanvasGroup*, CanvasGroup* b) {
       p->blocksRaycasts = false;
       b->ignoreParentGroups = true;
     },
     255, true},
    {"IgnoringParentsDoesNotUndoTheLaterGroup",
     [](CanvasGroup*, CanvasGroup* a, CanvasGroup* b) {
       a->ignoreParentGroups = true;
       b->blocksRaycasts = false;
     },
     255, false},
};

INSTANTIATE_TEST_SUITE_P(Groups, GroupRulesTest, ::testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skyloft::testing
