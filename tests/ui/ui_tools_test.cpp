#include "ui/ui_tools.h"

#include <gtest/gtest.h>

#include "engine/io/file_system.h"
#include "engine/render/text_measure.h"
#include "engine/image/texture_io.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"
#include "ui_builders.h"

namespace {

using MyFramework::UITools;

// Encodes a plain white, opaque image. Each pixel takes four bytes, so a 4 by 4 icon starts as 64
// bytes of 255.
std::string Png(int w, int h) {
  engine::Texture t;
  t.width = w;
  t.height = h;
  t.pixels.assign(static_cast<size_t>(w * h * 4), 255);
  auto bytes = engine::EncodePng(t);
  return std::string(bytes.begin(), bytes.end());
}

class UIToolsTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    assets = std::make_unique<skyloft::testing::AssetFolder>();
    assets->AddPackage("icons", {{"Download.png", Png(4, 4)}, {"Check.png", Png(8, 8)}});
    assets->WriteManifest();
    img = uitest::Rect("ImgIcon", nullptr, {48, 48})->AddComponent<engine::Image>();
  }
  std::unique_ptr<skyloft::testing::AssetFolder> assets;
  engine::Image* img = nullptr;
};

TEST_F(UIToolsTest, SetIconShowsTheSpriteWhenItArrives) {
  UITools::SetIcon(img, "icons/Download");
  EXPECT_EQ(img->sprite, nullptr);
  Frames(1);
  ASSERT_NE(img->sprite, nullptr);
  EXPECT_EQ(img->sprite->width, 4);
}

// Clearing does not cancel what was asked for before. Here the 4 pixel icon is set, the 8 pixel
// one is requested, the empty path clears the image at once, and one frame later the 8 pixel icon
// appears anyway.
TEST_F(UIToolsTest, EmptyPathClearsAtOnceButAnOutstandingLoadStillLands) {
  UITools::SetIcon(img, "icons/Download");
  Frames(1);
  UITools::SetIcon(img, "icons/Check");
  UITools::SetIcon(img, "");
  EXPECT_EQ(img->sprite, nullptr);
  Frames(1);
  ASSERT_NE(img->sprite, nullptr);
  EXPECT_EQ(img->sprite->width, 8);
}

// Neither request replaces the other; with loads completing in the order they were started, the 4
// pixel icon ends up on top.
TEST_F(UIToolsTest, TwoLoadsInARowBothLandAndTheLastToCompleteWins) {
  UITools::SetIcon(img, "icons/Check");
  UITools::SetIcon(img, "icons/Download");
  Frames(1);
  ASSERT_NE(img->sprite, nullptr);
  EXPECT_EQ(img->sprite->width, 4);
}

TEST_F(UIToolsTest, MissingAssetClearsWhenTheLoadCompletesAFailedLoadNeverDoes) {
  UITools::SetIcon(img, "icons/Download");
  Frames(1);
  UITools::SetIcon(img, "icons/Nothing");
  // The old icon stays until the load has completed and found nothing.
  EXPECT_NE(img->sprite, nullptr);
  Frames(1);
  EXPECT_EQ(img->sprite, nullptr);

  UITools::SetIcon(img, "icons/Download");
  Frames(1);
  skyloft::testing::ConsoleCapture console;
  // An unknown package makes the load itself fail, so it never completes and the old icon remains.
  UITools::SetIcon(img, "nopackage/Download");
  Frames(2);
  EXPECT_NE(img->sprite, nullptr);
}

TEST_F(UIToolsTest, ImageDestroyedBeforeItsIconArrivesIsLeftAlone) {
  UITools::SetIcon(img, "icons/Download");
  engine::SceneObject::Destroy(img->GetSceneObject());
  Frames(2);  // nothing touches the destroyed image
}

TEST_F(UIToolsTest, TextWidthIsTheSumOfTheWholePixelAdvances) {
  auto* txt = uitest::Rect("TxtName", nullptr, {400, 40})->AddComponent<engine::Text>();
  txt->fontSize = 28;
  EXPECT_EQ(UITools::GetTextWidth(txt, ""), 0);
  float width = UITools::GetTextWidth(txt, "Forest");
  float sum = 0;
  // Adds up the advances one character at a time, the same sum the helper is expected to give,
  // with no kerning between letters.
  for (char c : std::string("Forest")) sum += static_cast<float>(engine::CharacterAdvance(*txt->font, 28, c));
  EXPECT_FLOAT_EQ(width, sum);
  EXPECT_GT(width, 0);
  EXPECT_LT(UITools::GetTextWidth(txt, "iii"), UITools::GetTextWidth(txt, "WWW"));
  // Without a font there is nothing to measure, and the width is 0 rather than an error.
  txt->font = nullptr;
  EXPECT_EQ(UITools::GetTextWidth(txt, "Forest"), 0);
}

}  // namespace
