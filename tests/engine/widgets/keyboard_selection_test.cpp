// Keyboard use of the controls: Tab order, what Enter uses, what drops the
// selection, and the focus ring that shows it.
#include <gtest/gtest.h>

#include "engine/render/focus_ring.h"
#include "engine/render/ui_renderer.h"
#include "engine/widgets/button.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/scroll_rect.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

class KeyboardSelectionTest : public CanvasTest {
 protected:
  Button* MakeButton(SceneObject* parent, const std::string& name, float x, float y, float w = 100, float h = 64) {
    auto* b = MakeImage(parent, name, x, y, w, h)->GetSceneObject()->AddComponent<Button>();
    b->onClick.AddListener([this, name] { clicks.push_back(name); });
    return b;
  }
  std::string Selected() const {
    SceneObject* s = EventSystem::Current().CurrentSelected();
    return s ? s->Name() : "";
  }
  std::vector<std::string> TabThrough(int steps, int direction = 1) {
    std::vector<std::string> out;
    for (int i = 0; i < steps; ++i) {
      EventSystem::Current().MoveSelection(direction);
      out.push_back(Selected());
    }
    return out;
  }
  std::vector<std::string> clicks;
};

TEST_F(KeyboardSelectionTest, TabGoesInReadingOrderThroughWhatCanBeUsedAndWraps) {
  // Made out of order: top row right, bottom row, top row left.
  MakeButton(canvas, "TopRight", 600, 600);
  MakeButton(canvas, "Bottom", 100, 100);
  MakeButton(canvas, "TopLeft", 100, 600);
  MakeButton(canvas, "Disabled", 300, 600)->SetInteractable(false);
  auto* blocked = MakeRect(canvas, "Blocked", 0, 300, 400, 100);
  blocked->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  MakeButton(blocked, "UnderBlocker", 0, 0);
  EXPECT_EQ(TabThrough(4), (std::vector<std::string>{"TopLeft", "TopRight", "Bottom", "TopLeft"}));
  EventSystem::Current().SetSelected(nullptr);
  EXPECT_EQ(TabThrough(2, -1), (std::vector<std::string>{"Bottom", "TopRight"}));
}

TEST_F(KeyboardSelectionTest, TabStaysInTheNavigationScope) {
  auto* under = MakeRect(canvas, "PanelBelow", 0, 0, 1280, 720);
  MakeButton(under, "BtnBelow", 100, 100);
  auto* top = MakeRect(canvas, "PanelOnTop", 0, 0, 1280, 720);
  MakeButton(top, "BtnClose", 500, 300);
  MakeButton(top, "BtnOk", 700, 300);
  EventSystem::Current().navigationScope = [top] { return top; };
  EXPECT_EQ(TabThrough(3), (std::vector<std::string>{"BtnClose", "BtnOk", "BtnClose"}));
}

TEST_F(KeyboardSelectionTest, EnterUsesOnlyWhatTheKeyboardSelected) {
  auto* remove = MakeButton(canvas, "BtnRemove", 100, 100);
  MakeButton(canvas, "BtnOther", 400, 100);
  auto& es = EventSystem::Current();
  // A click uses the button once and leaves nothing selected for Enter.
  es.Click(CenterOf(remove->GetSceneObject()));
  EXPECT_EQ(Selected(), "");
  es.Submit();
  EXPECT_EQ(clicks, (std::vector<std::string>{"BtnRemove"}));
  // Tab selects (and shows) a control; Enter and Space use it.
  es.MoveSelection(1);
  es.Submit();
  EXPECT_EQ(clicks, (std::vector<std::string>{"BtnRemove", "BtnRemove"}));
  // A click elsewhere drops the selection.
  es.Click({-600, 340});
  EXPECT_EQ(Selected(), "");
}

TEST_F(KeyboardSelectionTest, RecycledOrHiddenControlsDropTheSelection) {
  auto* row = MakeRect(canvas, "Item-3", 0, 0, 600, 100);
  auto* btn = MakeButton(row, "BtnRemove", 500, 18);
  auto& es = EventSystem::Current();
  es.SetSelected(btn->GetSceneObject());
  es.DropSelectionWithin(MakeRect(canvas, "Item-4", 0, 200, 600, 100));
  EXPECT_EQ(Selected(), "BtnRemove");
  es.DropSelectionWithin(row);
  EXPECT_EQ(Selected(), "");
  es.SetSelected(btn->GetSceneObject());
  row->SetActive(false);
  EXPECT_EQ(Selected(), "");
}

TEST_F(KeyboardSelectionTest, TabScrollsASelectedRowIntoView) {
  auto* view = MakeRect(canvas, "List", 0, 0, 600, 300);
  auto* viewport = MakeRect(view, "Viewport", 0, 0, 600, 300);
  auto* content = MakeRect(viewport, "Content", 0, 0, 600, 600);
  auto* crt = content->GetComponent<RectTransform>();
  crt->anchorMin = crt->anchorMax = {0, 1};
  crt->pivot = {0, 1};
  crt->anchoredPosition = {0, 0};
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->content = crt;
  scroll->viewport = viewport->GetComponent<RectTransform>();
  scroll->horizontal = false;
  MakeButton(content, "BtnFirst", 10, 500);
  MakeButton(content, "BtnLow", 10, 50);  // below the view
  EventSystem::Current().MoveSelection(1);
  EventSystem::Current().MoveSelection(1);
  ASSERT_EQ(Selected(), "BtnLow");
  const Rect shown = viewport->GetComponent<RectTransform>()->CanvasRect();
  const Rect btn = EventSystem::Current().CurrentSelected()->GetComponent<RectTransform>()->CanvasRect();
  EXPECT_GE(btn.YMin(), shown.YMin() - 0.5f);
  EXPECT_LE(btn.YMax(), shown.YMax() + 0.5f);
}

TEST_F(KeyboardSelectionTest, TheSelectedControlShowsAFocusRingInTheAccent) {
  // A button 100 x 64 at the canvas' lower-left corner (pixels: x 100..200,
  // y 556..620 of the 1280 x 720 frame).
  auto* btn = MakeButton(canvas, "BtnOk", 100, 100);
  UIRenderer renderer;
  auto ringPixel = [&] {
    Texture t = renderer.RenderScene(1280, 720);
    // On the ring: 4 px left of the button's left edge, half way up.
    return t.PixelAt(96, 588) >> 8;
  };
  EXPECT_NE(ringPixel(), FocusRingStyle::kColor >> 8);
  EventSystem::Current().SetSelected(btn->GetSceneObject());
  EXPECT_EQ(ringPixel(), FocusRingStyle::kColor >> 8);
}

}  // namespace
}  // namespace skyloft::testing
