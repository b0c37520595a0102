#include "engine/render/ui_renderer.h"

#include <gtest/gtest.h>

#include "engine/image/texture_io.h"
#include "engine/io/texture_files.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/text.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kBlack = 0x000000FF;

// Counts the pixels of one colour on a row of the frame, in [x0, x1).
int CountOnRow(const Texture& t, int y, uint32_t rgba, int x0 = 0, int x1 = -1) {
  if (x1 < 0) x1 = t.width;
  int n = 0;
  for (int x = x0; x < x1; ++x) n += t.PixelAt(x, y) == rgba;
  return n;
}

class RenderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    canvas = MakeCanvas();
  }
  // A layer covering the canvas, as the canvas template has them.
  SceneObject* Layer(const std::string& name) {
    auto* obj = SceneObject::Create(name, canvas);
    obj->AddComponent<RectTransform>()->Stretch();
    return obj;
  }
  SceneObject* canvas = nullptr;
  UIRenderer renderer;
};

TEST_F(RenderTest, FilledImageCoversItsFillAmountOfItsWidth) {
  struct Case {
    float amount;
    int origin;
    int expectedLeft, expectedCount;  // pixels of the 500-wide image on its row
  };
  const Case cases[] = {{0.4f, 0, 100, 200}, {1.0f, 0, 100, 500}, {0.0f, 0, 100, 0}, {0.4f, 1, 400, 200}};
  for (const auto& c : cases) {
    auto* img = MakeImage(canvas, "ImgFore", 100, 300, 500, 24, Color::FromRgba32(kBlue));
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Horizontal;
    img->fillOrigin = c.origin;
    img->SetFillAmount(c.amount);
    Texture frame = renderer.RenderScene();
    int y = 720 - 312;
    EXPECT_EQ(CountOnRow(frame, y, kBlue), c.expectedCount) << c.amount << " from " << c.origin;
    if (c.expectedCount > 0) {
      EXPECT_EQ(frame.PixelAt(c.expectedLeft, y), kBlue);
    }
    SceneObject::DestroyImmediate(img->GetSceneObject());
  }
}

TEST_F(RenderTest, HiddenLayerDrawsNothing) {
  auto* bottom = Layer("Bottom");
  auto* top = Layer("Top");
  MakeImage(bottom, "ImgBack", 0, 0, 1280, 720, Color::FromRgba32(kRed));
  MakeImage(top, "ImgCard", 440, 260, 400, 200, Color::FromRgba32(kGreen));
  Texture shown = renderer.RenderScene();
  EXPECT_EQ(shown.PixelAt(640, 360), kGreen);  // Top over Bottom
  EXPECT_EQ(shown.PixelAt(10, 10), kRed);

  top->SetActive(false);
  Texture hidden = renderer.RenderScene();
  EXPECT_EQ(CountOnRow(hidden, 360, kGreen), 0);
  EXPECT_EQ(hidden.PixelAt(640, 360), kRed);

  top->SetActive(true);
  top->AddComponent<CanvasGroup>()->alpha = 0;
  Texture faded = renderer.RenderScene();
  EXPECT_EQ(faded.PixelAt(640, 360), kRed);
}

TEST_F(RenderTest, LaterSiblingsDrawOverEarlierOnes) {
  auto* a = MakeImage(canvas, "A", 0, 0, 200, 200, Color::FromRgba32(kRed));
  MakeImage(canvas, "B", 100, 100, 200, 200, Color::FromRgba32(kGreen));
  EXPECT_EQ(renderer.RenderScene().PixelAt(150, 720 - 150), kGreen);
  a->GetSceneObject()->SetAsLastSibling();
  EXPECT_EQ(renderer.RenderScene().PixelAt(150, 720 - 150), kRed);
}

TEST_F(RenderTest, CanvasGroupAlphaBlendsEverythingUnderIt) {
  MakeImage(canvas, "Back", 0, 0, 1280, 720, Color::FromRgba32(kBlack));
  auto* panel = MakeRect(canvas, "Panel", 0, 0, 1280, 720);
  panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
  MakeImage(panel, "White", 0, 0, 1280, 720, Color::White());
  uint32_t p = renderer.RenderScene().PixelAt(640, 360);
  int r = p >> 24;
  EXPECT_NEAR(r, 128, 2);
}

TEST_F(RenderTest, ScrollViewportClipsItsContent) {
  auto* view = MakeRect(canvas, "ListInstall", 100, 100, 400, 300);
  auto* viewport = MakeRect(view, "Viewport", 0, 0, 400, 300);
  auto* sr = view->AddComponent<ScrollRect>();
  sr->viewport = viewport->GetComponent<RectTransform>();
  // A row that reaches 100 units below the viewport and 100 to its right.
  MakeImage(viewport, "Item", 0, -100, 500, 150, Color::FromRgba32(kGreen));
  Texture frame = renderer.RenderScene();
  EXPECT_EQ(CountOnRow(frame, 720 - 120, kGreen), 400);  // only the part inside
  EXPECT_EQ(frame.PixelAt(300, 720 - 50), kBlack);       // below the viewport
}

TEST_F(RenderTest, SpriteFromPngIsScaledIntoItsRectangle) {
  // A 2x1 sprite: left half red, right half blue.
  Texture t;
  t.width = 2;
  t.height = 1;
  t.pixels = {255, 0, 0, 255, 0, 0, 255, 255};
  auto tex = std::make_shared<Texture>(LoadTextureFromPng(EncodePng(t)));
  ASSERT_EQ(tex->PixelAt(1, 0), kBlue);
  auto* img = MakeImage(canvas, "Icon", 0, 0, 200, 100);
  img->sprite = Sprite::Create(tex);
  Texture frame = renderer.RenderScene();
  EXPECT_EQ(frame.PixelAt(20, 720 - 50), kRed);
  EXPECT_EQ(frame.PixelAt(180, 720 - 50), kBlue);
  // Tinted green, the red half goes black (red times green) and stays opaque.
  img->color = Color(0, 1, 0);
  EXPECT_EQ(renderer.RenderScene().PixelAt(20, 720 - 50), kBlack);
}

TEST_F(RenderTest, SlicedAndTiledSpritesKeepTheirPixelsAtTheirSize) {
  // A 4x4 sprite: a red border one pixel wide around a blue middle.
  auto tex = std::make_shared<Texture>();
  tex->width = tex->height = 4;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      bool edge = x == 0 || y == 0 || x == 3 || y == 3;
      tex->pixels.insert(tex->pixels.end(), {uint8_t(edge ? 255 : 0), 0, uint8_t(edge ? 0 : 255), 255});
    }
  }
  auto sprite = Sprite::Create(tex);
  sprite->borderLeft = sprite->borderRight = sprite->borderTop = sprite->borderBottom = 1;
  auto* sliced = MakeImage(canvas, "Sliced", 0, 0, 100, 100);
  sliced->sprite = sprite;
  sliced->type = Image::Type::Sliced;
  auto* tiled = MakeImage(canvas, "Tiled", 200, 0, 8, 4);
  tiled->sprite = sprite;
  tiled->type = Image::Type::Tiled;
  Texture frame = renderer.RenderScene();
  // Sliced: the border stays one pixel wide; the middle stretches.
  EXPECT_EQ(frame.PixelAt(0, 719 - 50), kRed);
  EXPECT_EQ(frame.PixelAt(2, 719 - 50), kBlue);
  EXPECT_EQ(frame.PixelAt(50, 719 - 50), kBlue);
  EXPECT_EQ(frame.PixelAt(99, 719 - 50), kRed);
  // Tiled: two copies side by side.
  EXPECT_EQ(frame.PixelAt(201, 717), kBlue);
  EXPECT_EQ(frame.PixelAt(203, 717), kRed);
  EXPECT_EQ(frame.PixelAt(204, 717), kRed);
  EXPECT_EQ(frame.PixelAt(205, 717), kBlue);
}

TEST_F(RenderTest, TextIsDrawnInsideItsRectangleInItsColour) {
  auto* obj = MakeRect(canvas, "TxtTitle", 100, 500, 600, 60);
  auto* text = obj->AddComponent<Text>();
  text->text = "Environments";
  text->fontSize = 36;
  text->color = Color::FromRgba32(kGreen);
  Texture frame = renderer.RenderScene();
  int inside = 0, outside = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      uint32_t p = frame.PixelAt(x, y);
      if (p == kBlack) continue;
      bool in = x >= 100 && x < 700 && y >= 720 - 560 && y < 720 - 500;
      (in ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
}

TEST_F(RenderTest, OverflowingCentredTextSpreadsEvenlyOnOneLine) {
  auto* obj = MakeRect(canvas, "TxtName", 590, 300, 100, 60);
  auto* text = obj->AddComponent<Text>();
  text->text = "WWWWWWWWWWWW";
  text->fontSize = 40;
  text->alignment = TextAnchor::MiddleCenter;
  text->horizontalOverflow = HorizontalWrapMode::Overflow;
  text->color = Color::FromRgba32(kGreen);
  Texture frame = renderer.RenderScene();
  int left = 1280, right = 0, top = 720, bottom = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      if (frame.PixelAt(x, y) == kBlack) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_LT(left, 590);   // wider than its rectangle, on both sides alike
  EXPECT_GT(right, 690);
  EXPECT_NEAR((left + right) / 2.0, 640, 4);
  EXPECT_LT(bottom - top, 60);  // one line
}

TEST_F(RenderTest, ALabelShowsItsNewTextAndSizeOnTheNextFrame) {
  auto* obj = MakeRect(canvas, "TxtProgress", 0, 600, 1280, 100);
  auto* text = obj->AddComponent<Text>();
  text->text = "1%";
  text->fontSize = 40;
  text->color = Color::FromRgba32(kGreen);
  auto greenPixels = [&] {
    Texture f = renderer.RenderScene();
    int n = 0;
    for (int y = 0; y < 130; ++y) n += CountOnRow(f, y, kGreen);
    return n;
  };
  int before = greenPixels();
  EXPECT_EQ(greenPixels(), before);  // the same again from the kept layout
  text->text = "100% downloaded";
  int longer = greenPixels();
  EXPECT_GT(longer, before * 3);
  text->fontSize = 20;
  EXPECT_LT(greenPixels(), longer);
}

TEST_F(RenderTest, RichTextColoursItsMarkedPart) {
  auto* obj = MakeRect(canvas, "TxtContent", 0, 600, 1280, 100);
  auto* text = obj->AddComponent<RichText>();
  text->text = "<color=#FF0000>WWWW</color>";
  text->fontSize = 60;
  Texture frame = renderer.RenderScene();
  int red = 0;
  for (int y = 20; y < 120; ++y) red += CountOnRow(frame, y, kRed);
  EXPECT_GT(red, 100);
}

TEST_F(RenderTest, AFullyTransparentColourHidesOnlyItsSpan) {
  auto* obj = MakeRect(canvas, "TxtContent", 0, 600, 1280, 100);
  auto* text = obj->AddComponent<RichText>();
  text->text = "<color=#00FF0000>WWWW</color><color=#FF0000>WWWW</color>";
  text->fontSize = 60;
  Texture frame = renderer.RenderScene();
  int red = 0, green = 0, firstRed = frame.width;
  for (int y = 0; y < 140; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const uint32_t p = frame.PixelAt(x, y);
      green += ((p >> 16) & 0xff) != 0;
      if (p == kRed) {
        ++red;
        firstRed = std::min(firstRed, x);
      }
    }
  }
  // The rest is drawn, after the hidden span's place; the span draws nothing.
  EXPECT_GT(red, 100);
  EXPECT_GT(firstRed, 150);
  EXPECT_EQ(green, 0);
}

TEST_F(RenderTest, OtherFrameSizesLetterboxTheCanvas) {
  MakeImage(canvas, "Back", 0, 0, 1280, 720, Color::FromRgba32(kRed));
  Texture square = renderer.RenderScene(640, 640);
  // 1280x720 scaled by 0.5 is 640x360, centred: bands of 140 above and below.
  EXPECT_EQ(square.PixelAt(320, 100), kBlack);
  EXPECT_EQ(square.PixelAt(320, 141), kRed);
  EXPECT_EQ(square.PixelAt(320, 498), kRed);
  EXPECT_EQ(square.PixelAt(320, 505), kBlack);
}

TEST_F(RenderTest, FrameIsSavedAsPng) {
  MakeImage(canvas, "Back", 0, 0, 1280, 720, Color::FromRgba32(kRed));
  std::string path = dataDir + "/frame.png";
  SavePng(renderer.RenderScene(), path);
  Texture back = LoadTextureFromFile(path);
  EXPECT_EQ(back.width, 1280);
  EXPECT_EQ(back.height, 720);
  EXPECT_EQ(back.PixelAt(5, 5), kRed);
}

TEST_F(RenderTest, DamagedPngIsRejectedWithItsReason) {
  std::vector<uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_THROW(LoadTextureFromPng(junk), std::runtime_error);
  EXPECT_THROW(LoadTextureFromPng(nullptr, 0), std::runtime_error);
}

}  // namespace
}  // namespace skyloft::testing
