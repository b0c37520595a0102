/*
 * Checks how MButton shows its selection states: by tinting a set of graphics, swapping a sprite
 * or setting animator triggers, depending on its transition mode. Make builds a button over an
 * icon, a label and a hidden badge. Tests either switch interactability and run frames for the
 * fade, or call the transition directly and read the result at once. A separate test covers
 * ImageGroup, which picks an image's sprite by index.
 */
#include "ui/m_button.h"

#include <gtest/gtest.h>

#include "engine/widgets/animator.h"
#include "engine/widgets/text.h"
#include "support/engine_test.h"
#include "ui/image_group.h"
#include "ui_builders.h"

namespace {

using engine::Color;
using engine::SceneObject;
using MyFramework::MButton;

// Lets the test drive the state transition directly.
class ProbeButton : public MButton {
 public:
  using MButton::DoStateTransition;
};

// The last byte is alpha, here about one half, so the comparison also shows that opacity is tinted
// along with the colour.
const Color kDisabled = Color::FromRgba32(0x5B667280);

class MButtonTest : public skyloft::testing::EngineTest {
 protected:
  // "BtnTurnToMain": a background image, an icon image and a label under
  // it; `lateChild` is inactive when the button is made.
  ProbeButton* Make(engine::Selectable::Transition transition = engine::Selectable::Transition::ColorTint) {
    root = uitest::Rect("BtnTurnToMain", nullptr, {120, 96});
    root->AddComponent<engine::Image>();
    icon = uitest::Rect("ImgIcon", root, {48, 48});
    icon->AddComponent<engine::Image>();
    label = uitest::Rect("TxtLabel", root, {120, 24});
    label->AddComponent<engine::Text>();
    lateChild = uitest::Rect("ImgBadge", root, {16, 16});
    lateChild->AddComponent<engine::Image>();
    lateChild->SetActive(false);
    // Added after the graphics because the button collects its targets when it is made. The root's
    // own image comes first, then icon and label; the inactive badge is passed over, which gives
    // three.
    auto* btn = root->AddComponent<ProbeButton>();
    btn->transition = transition;
    btn->colors.disabledColor = kDisabled;
    btn->colors.colorMultiplier = 1;
    btn->colors.fadeDuration = 0.1f;
    return btn;
  }
  Color Tint(SceneObject* obj) { return obj->GetComponent<engine::Graphic>()->TintColor(); }

  SceneObject *root = nullptr, *icon = nullptr, *label = nullptr, *lateChild = nullptr;
};

TEST_F(MButtonTest, NonInteractableTintsEveryGraphicUnderIt) {
  ProbeButton* btn = Make();
  EXPECT_EQ(btn->transitionTargets.size(), 3u);
  EXPECT_EQ(btn->transitionTargets[0], root->GetComponent<engine::Graphic>());
  lateChild->SetActive(true);
  btn->SetInteractable(false);
  // The tint fades over 0.1 seconds, so frames have to pass before it reaches the disabled colour.
  Frames(10);
  for (SceneObject* o : {root, icon, label}) EXPECT_TRUE(engine::NearlyEqual(Tint(o), kDisabled)) << o->Name();
  // Activated after the button was made: not one of its targets.
  EXPECT_TRUE(engine::NearlyEqual(Tint(lateChild), Color::White()));
}

TEST_F(MButtonTest, TheColourMultiplierScalesAllFourChannels) {
  ProbeButton* btn = Make();
  // 0.5 times the multiplier 2 gives 1 in each channel. Leaving alpha out of the scaling would
  // give 0.5 there and fail the comparison.
  btn->colors.normalColor = Color(0.5f, 0.5f, 0.5f, 0.5f);
  btn->colors.colorMultiplier = 2;
  btn->DoStateTransition(engine::Selectable::SelectionState::Normal, true);
  EXPECT_TRUE(engine::NearlyEqual(Tint(icon), Color(1, 1, 1, 1)));
}

TEST_F(MButtonTest, TransitionWhileInactiveChangesNothing) {
  ProbeButton* btn = Make();
  root->SetActive(false);
  // A transition asked for while the object is inactive is dropped, not kept: the icon is still
  // white once the root is active again.
  btn->DoStateTransition(engine::Selectable::SelectionState::Disabled, true);
  root->SetActive(true);
  EXPECT_TRUE(engine::NearlyEqual(Tint(icon), Color::White()));
}

TEST_F(MButtonTest, UnknownStateTintsOpaqueBlack) {
  ProbeButton* btn = Make();
  // The cast makes a value that matches none of the states, which selects black instead of keeping
  // the previous tint.
  btn->DoStateTransition(static_cast<engine::Selectable::SelectionState>(9), true);
  EXPECT_TRUE(engine::NearlyEqual(Tint(label), Color::Black()));
}

TEST_F(MButtonTest, SpriteSwapBackToNormalClearsTheOverride) {
  ProbeButton* btn = Make(engine::Selectable::Transition::SpriteSwap);
  auto pressed = std::make_shared<engine::Sprite>();
  btn->spriteState.pressedSprite = pressed;
  btn->targetGraphic = root->GetComponent<engine::Image>();
  btn->DoStateTransition(engine::Selectable::SelectionState::Pressed, true);
  EXPECT_EQ(root->GetComponent<engine::Image>()->overrideSprite, pressed);
  // Normal has to write null over the override; leaving it alone would keep the pressed sprite on
  // the image.
  btn->DoStateTransition(engine::Selectable::SelectionState::Normal, true);
  EXPECT_EQ(root->GetComponent<engine::Image>()->overrideSprite, nullptr);
}

TEST_F(MButtonTest, AnimationResetsTheOtherTriggersAndSetsTheOne) {
  ProbeButton* btn = Make(engine::Selectable::Transition::Animation);
  auto* anim = root->AddComponent<engine::Animator>();
  btn->DoStateTransition(engine::Selectable::SelectionState::Pressed, true);
  EXPECT_FALSE(anim->IsTriggerSet("Pressed"));  // no animation graph bound: nothing
  anim->controller = std::make_shared<engine::AnimatorController>();
  // Plays the part of a trigger left over from an earlier state. It must be cleared when Pressed
  // is set, or two would be pending at once.
  anim->SetTrigger("Highlighted");
  btn->DoStateTransition(engine::Selectable::SelectionState::Pressed, true);
  EXPECT_TRUE(anim->IsTriggerSet("Pressed"));
  EXPECT_FALSE(anim->IsTriggerSet("Highlighted"));
}

TEST(ImageGroupTest, ShowsTheSpriteOfTheIndexAndIgnoresOthers) {
  // There is no fixture here, so the engine is reset by hand before and after.
  skyloft::testing::ResetEngine();
  auto* obj = uitest::Rect("ImgState", nullptr, {48, 48});
  auto* img = obj->AddComponent<engine::Image>();
  auto* group = obj->AddComponent<MyFramework::ImageGroup>();
  auto a = std::make_shared<engine::Sprite>(), b = std::make_shared<engine::Sprite>();
  group->spriteList = {a, b};
  EXPECT_EQ(group->Img(), img);
  group->SetImage(1);
  EXPECT_EQ(img->sprite, b);
  // With two sprites the valid indexes are 0 and 1. The values just outside are ignored and the
  // image keeps b.
  group->SetImage(-1);
  group->SetImage(2);
  EXPECT_EQ(img->sprite, b);
  group->SetImage(0);
  EXPECT_EQ(img->sprite, a);
  skyloft::testing::ResetEngine();
}

}  // namespace
