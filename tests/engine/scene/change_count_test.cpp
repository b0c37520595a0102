// Settings note their changes on their own owner: a copy (a cloned tree, a
// copied sprite or font) counts its changes apart from the original, and
// assigning the value a setting already has is no change.
#include "engine/scene/change_count.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/instantiate.h"
#include "engine/widgets/font.h"
#include "engine/widgets/image.h"
#include "engine/widgets/sprite.h"
#include "engine/widgets/text.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

TEST_F(CanvasTest, ACloneNotesItsChangesOnItselfAndTheOriginalOnItself) {
  auto* original = MakeImage(canvas, "Icon", 0, 0, 10, 10);
  auto* label = original->GetSceneObject()->AddComponent<Text>();
  SceneObject* copyObj = Instantiate(original->GetSceneObject(), canvas);
  auto* copy = copyObj->GetComponent<Image>();
  auto* copyLabel = copyObj->GetComponent<Text>();
  ASSERT_NE(copy, original);

  const uint64_t originalStamp = original->ChangeStamp(), labelStamp = label->ChangeStamp();
  uint64_t copyStamp = copy->ChangeStamp();
  const uint64_t scene = ChangeCounted::SceneChanges();
  copy->fillOrigin = 2;
  copyLabel->text = "copied";
  copyObj->GetComponent<RectTransform>()->sizeDelta = {20, 20};
  EXPECT_NE(copy->ChangeStamp(), copyStamp);
  EXPECT_NE(copyLabel->ChangeStamp(), labelStamp);
  EXPECT_EQ(original->ChangeStamp(), originalStamp);
  EXPECT_EQ(label->ChangeStamp(), labelStamp);
  EXPECT_GT(ChangeCounted::SceneChanges(), scene);
  EXPECT_EQ(original->fillOrigin, 0);
  EXPECT_EQ(copy->fillOrigin, 2);

  copyStamp = copy->ChangeStamp();
  original->preserveAspect = true;
  EXPECT_NE(original->ChangeStamp(), originalStamp);
  EXPECT_EQ(copy->ChangeStamp(), copyStamp);
}

TEST_F(CanvasTest, CopiedSpritesAndFontsCountApart) {
  auto sprite = std::make_shared<Sprite>();
  auto copy = std::make_shared<Sprite>(*sprite);
  const uint64_t spriteStamp = sprite->ChangeStamp();
  copy->borderLeft = 4;
  EXPECT_EQ(sprite->ChangeStamp(), spriteStamp);
  EXPECT_NE(copy->ChangeStamp(), spriteStamp);
  EXPECT_EQ(sprite->borderLeft, 0);

  auto font = std::make_shared<Font>(*Font::Default());
  const uint64_t defaultStamp = Font::Default()->ChangeStamp(), fontStamp = font->ChangeStamp();
  font->families = "DejaVu Serif";
  EXPECT_NE(font->ChangeStamp(), fontStamp);
  EXPECT_EQ(Font::Default()->ChangeStamp(), defaultStamp);
  EXPECT_NE(Font::Default()->families, "DejaVu Serif");
}

TEST_F(CanvasTest, TheSameValueAgainIsNoChange) {
  auto* img = MakeImage(canvas, "Icon", 0, 0, 10, 10);
  img->type = Image::Type::Filled;
  img->SetFillAmount(0.5f);
  const uint64_t stamp = img->ChangeStamp(), scene = ChangeCounted::SceneChanges();
  img->type = Image::Type::Filled;
  img->SetFillAmount(0.5f);
  img->SetFillAmount(0.5f + 0.0f);
  img->color = img->color.Get();
  EXPECT_EQ(img->ChangeStamp(), stamp);
  EXPECT_EQ(ChangeCounted::SceneChanges(), scene);
  img->SetFillAmount(2);  // clamped to 1: a change
  EXPECT_NE(img->ChangeStamp(), stamp);
}

}  // namespace
}  // namespace skyloft::testing
