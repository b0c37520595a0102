#include <gtest/gtest.h>

#include "engine/scene/instantiate.h"
#include "engine/widgets/button.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/toggle.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

class ControlsTest : public CanvasTest {
 protected:
  Button* MakeButton(SceneObject* parent, const std::string& name, float x, float y, float w = 100, float h = 64) {
    auto* img = MakeImage(parent, name, x, y, w, h);
    auto* b = img->GetSceneObject()->AddComponent<Button>();
    b->onClick.AddListener([this, name] { clicks.push_back(name); });
    return b;
  }
  std::vector<std::string> clicks;
};

TEST_F(ControlsTest, ClickReachesTheTopmostButtonOnly) {
  auto* below = MakeButton(canvas, "BtnBelow", 0, 0, 200, 200);
  MakeButton(canvas, "BtnAbove", 50, 50, 100, 100);
  EventSystem::Current().Click(CenterOf(below->GetSceneObject()));
  EXPECT_EQ(clicks, (std::vector<std::string>{"BtnAbove"}));
  EventSystem::Current().Click(below->GetRectTransform()->CanvasRect().Min() + Vector2{5, 5});
  EXPECT_EQ(clicks, (std::vector<std::string>{"BtnAbove", "BtnBelow"}));
}

TEST_F(ControlsTest, InactiveAndNonInteractableButtonsDoNotClick) {
  auto* a = MakeButton(canvas, "BtnA", 0, 0);
  auto* b = MakeButton(canvas, "BtnB", 300, 0);
  a->GetSceneObject()->SetActive(false);
  b->SetInteractable(false);
  EventSystem::Current().Click(CenterOf(a->GetSceneObject()));
  EventSystem::Current().Click(CenterOf(b->GetSceneObject()));
  EXPECT_TRUE(clicks.empty());
  b->SetInteractable(true);
  EventSystem::Current().Click(CenterOf(b->GetSceneObject()));
  EXPECT_EQ(clicks, (std::vector<std::string>{"BtnB"}));
}

TEST_F(ControlsTest, CanvasGroupAlphaDoesNotStopPointersButBlocksRaycastsDoes) {
  auto* panel = MakeRect(canvas, "Panel", 0, 0, 400, 400);
  auto* group = panel->AddComponent<CanvasGroup>();
  auto* btn = MakeButton(panel, "BtnIn", 10, 10);
  group->alpha = 0;
  EventSystem::Current().Click(CenterOf(btn->GetSceneObject()));
  EXPECT_EQ(clicks.size(), 1u);
  group->blocksRaycasts = false;
  EventSystem::Current().Click(CenterOf(btn->GetSceneObject()));
  EXPECT_EQ(clicks.size(), 1u);
  group->blocksRaycasts = true;
  group->interactable = false;
  EventSystem::Current().Click(CenterOf(btn->GetSceneObject()));
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ControlsTest, ReleasingOutsideThePressedButtonDoesNotClick) {
  auto* a = MakeButton(canvas, "BtnA", 0, 0);
  auto& es = EventSystem::Current();
  es.PointerDown(CenterOf(a->GetSceneObject()));
  es.PointerUp({600, 300});
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ControlsTest, ColourTintFadesToTheStateColourOverTheFadeDuration) {
  auto* b = MakeButton(canvas, "BtnA", 0, 0);
  b->colors.fadeDuration = 0.1f;
  b->colors.disabledColor = Color(0.5f, 0.5f, 0.5f, 0.5f);
  b->SetInteractable(false);
  auto* g = b->targetGraphic;
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->IsCrossFading());
  Frames(3);
  EXPECT_GT(g->TintColor().r, 0.5f);
  EXPECT_LT(g->TintColor().r, 1.0f);
  Frames(10);
  EXPECT_TRUE(NearlyEqual(g->TintColor(), Color(0.5f, 0.5f, 0.5f, 0.5f)));
  EXPECT_FALSE(g->IsCrossFading());
  // The graphic's own colour is untouched; what is drawn is the product.
  EXPECT_EQ(g->color, Color::White());
  EXPECT_TRUE(NearlyEqual(g->DisplayColor(), Color(0.5f, 0.5f, 0.5f, 0.5f)));
}

TEST_F(ControlsTest, HoverAndPressShowTheirColours) {
  auto* b = MakeButton(canvas, "BtnA", 0, 0);
  b->colors.fadeDuration = 0;
  b->colors.highlightedColor = Color(0, 1, 0);
  b->colors.pressedColor = Color(1, 0, 0);
  b->colors.selectedColor = Color(0, 0, 1);
  auto& es = EventSystem::Current();
  es.PointerMove(CenterOf(b->GetSceneObject()));
  EXPECT_EQ(b->CurrentSelectionState(), Selectable::SelectionState::Highlighted);
  EXPECT_EQ(b->targetGraphic->TintColor(), Color(0, 1, 0));
  es.PointerDown(CenterOf(b->GetSceneObject()));
  EXPECT_EQ(b->targetGraphic->TintColor(), Color(1, 0, 0));
  es.PointerUp(CenterOf(b->GetSceneObject()));
  // A click does not select; the keyboard's selection shows its colour.
  EXPECT_EQ(b->CurrentSelectionState(), Selectable::SelectionState::Highlighted);
  es.MoveSelection(1);
  EXPECT_EQ(b->CurrentSelectionState(), Selectable::SelectionState::Selected);
  EXPECT_EQ(b->targetGraphic->TintColor(), Color(0, 0, 1));
  es.PointerDown({600, 300});  // pressing elsewhere deselects
  es.PointerUp({600, 300});
  EXPECT_EQ(b->CurrentSelectionState(), Selectable::SelectionState::Normal);
  EXPECT_EQ(b->targetGraphic->TintColor(), Color::White());
}

TEST_F(ControlsTest, SpriteSwapSetsAndClearsTheOverrideSprite) {
  auto* b = MakeButton(canvas, "BtnA", 0, 0);
  b->transition = Selectable::Transition::SpriteSwap;
  auto pressed = Sprite::Create(nullptr, "pressed");
  b->spriteState.pressedSprite = pressed;
  auto& es = EventSystem::Current();
  es.PointerDown(CenterOf(b->GetSceneObject()));
  EXPECT_EQ(b->image()->overrideSprite, pressed);
  es.PointerUp({600, 300});
  es.PointerDown({600, 300});
  EXPECT_EQ(b->image()->overrideSprite, nullptr);
}

TEST_F(ControlsTest, AnimationTransitionSetsTheStatesTrigger) {
  auto* b = MakeButton(canvas, "BtnA", 0, 0);
  b->transition = Selectable::Transition::Animation;
  auto* anim = b->GetSceneObject()->AddComponent<Animator>();
  anim->controller = std::make_shared<AnimatorController>();
  anim->controller->states = {{"Normal", "Normal", {}, 0}, {"Highlighted", "Highlighted", Color(0, 1, 0), 0}};
  anim->Awake();
  EventSystem::Current().PointerMove(CenterOf(b->GetSceneObject()));
  EXPECT_TRUE(anim->IsTriggerSet("Highlighted"));
  Frames(1);
  EXPECT_FALSE(anim->IsTriggerSet("Highlighted"));
  EXPECT_EQ(anim->CurrentState(), "Highlighted");
  EXPECT_EQ(b->targetGraphic->TintColor(), Color(0, 1, 0));
}

TEST_F(ControlsTest, ToggleFlipsAndReportsItsValue) {
  auto* obj = MakeImage(canvas, "TogA", 0, 0, 64, 64)->GetSceneObject();
  auto* check = MakeImage(obj, "Check", 0, 0, 64, 64);
  check->raycastTarget = false;
  auto* t = obj->AddComponent<Toggle>();
  t->graphic = check;
  std::vector<bool> values;
  t->onValueChanged.AddListener([&](bool v) { values.push_back(v); });
  EventSystem::Current().Click(CenterOf(obj));
  EventSystem::Current().Click(CenterOf(obj));
  EXPECT_EQ(values, (std::vector<bool>{false, true}));
  t->SetIsOnWithoutNotify(false);
  EXPECT_EQ(values.size(), 2u);
  EXPECT_FALSE(t->IsOn());
}

TEST_F(ControlsTest, ToggleGroupKeepsOneOn) {
  auto* groupObj = MakeRect(canvas, "Group", 0, 0, 400, 100);
  auto* group = groupObj->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  for (int i = 0; i < 3; ++i) {
    auto* obj = MakeImage(groupObj, "Tog" + std::to_string(i), i * 100.0f, 0, 64, 64)->GetSceneObject();
    auto* t = obj->AddComponent<Toggle>();
    t->SetIsOnWithoutNotify(i == 0);
    t->group = group;
    group->Register(t);
    toggles.push_back(t);
  }
  EventSystem::Current().Click(CenterOf(toggles[2]->GetSceneObject()));
  EXPECT_FALSE(toggles[0]->IsOn());
  EXPECT_TRUE(toggles[2]->IsOn());
  EventSystem::Current().Click(CenterOf(toggles[2]->GetSceneObject()));
  EXPECT_TRUE(toggles[2]->IsOn());  // the only one on stays on
}

TEST_F(ControlsTest, SliderFollowsThePointerAndMovesItsFill) {
  auto* obj = MakeImage(canvas, "SldVolume", 0, 0, 400, 40)->GetSceneObject();
  auto* fill = MakeRect(obj, "Fill", 0, 0, 0, 0)->GetComponent<RectTransform>();
  fill->Stretch();
  auto* s = obj->AddComponent<Slider>();
  s->fillRect = fill;
  std::vector<float> values;
  s->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  Rect r = obj->GetComponent<RectTransform>()->CanvasRect();
  EventSystem::Current().Drag({r.x + 100, r.y + 20}, {r.x + 300, r.y + 20}, 4);
  ASSERT_FALSE(values.empty());
  EXPECT_FLOAT_EQ(values.front(), 0.25f);
  EXPECT_FLOAT_EQ(s->Value(), 0.75f);
  EXPECT_FLOAT_EQ(fill->CanvasRect().width, 300);
  s->SetValue(7);  // clamped
  EXPECT_FLOAT_EQ(s->Value(), 1);
}

TEST_F(ControlsTest, CopiedButtonKeepsSettingsButNotRuntimeHandlers) {
  auto* b = MakeButton(canvas, "BtnA", 0, 0);
  b->colors.pressedColor = Color(1, 0, 0);
  auto* copyObj = Instantiate(b->GetSceneObject(), canvas);
  auto* copy = copyObj->GetComponent<Button>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->colors.pressedColor, Color(1, 0, 0));
  EXPECT_EQ(copy->targetGraphic, copyObj->GetComponent<Graphic>());
  EXPECT_EQ(copy->onClick.Count(), 0u);
  EXPECT_EQ(b->onClick.Count(), 1u);
}

}  // namespace
}  // namespace skyloft::testing
