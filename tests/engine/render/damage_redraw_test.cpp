// Frames drawn only where something changed must show exactly what a full
// redraw of the same scene shows. A scripted session (fades, scrolling,
// progress, labels changing, panels opening and closing, layers changing
// places) is drawn step by step into kept frame surfaces of two sizes and
// compared, pixel for pixel, with a fresh renderer's full frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/ui_renderer.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/redraw_requests.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/text.h"
#include "support/engine_test.h"
#include "support/texture_difference.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

std::shared_ptr<Sprite> RingSprite() {
  auto t = std::make_shared<Texture>();
  t->width = t->height = 32;
  t->pixels.resize(32 * 32 * 4);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
      uint8_t* p = &t->pixels[(y * 32 + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = d < 14 * 14 && d > 9 * 9 ? 255 : (d < 9 * 9 ? 90 : 0);
    }
  }
  return Sprite::Create(t, "ring");
}

class DamageRedrawTest : public EngineTest {
 protected:
  struct Target {
    int width, height;
    cairo_surface_t* surface;
  };

  void SetUp() override {
    EngineTest::SetUp();
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}}) {
      targets.push_back({w, h, cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)});
    }
  }
  void TearDown() override {
    for (auto& t : targets) cairo_surface_destroy(t.surface);
    EngineTest::TearDown();
  }

  // Draws the scene into every kept surface and checks it against a full
  // redraw; returns the damaged share of the 1280 x 720 frame.
  double DrawAndCompare(const std::string& step) {
    double share = 0;
    for (auto& t : targets) {
      kept.DrawScene(t.surface);
      long area = 0;
      for (const auto& b : kept.LastDamage()) area += b.Area();
      if (t.width == 1280) share = static_cast<double>(area) / (1280.0 * 720.0);
      UIRenderer fresh;
      fresh.background = kept.background;
      Texture full = fresh.RenderScene(t.width, t.height);
      EXPECT_EQ(FirstDifference(SurfaceToTexture(t.surface), full), "") << step << " at " << t.width << "x" << t.height;
    }
    return share;
  }

  std::vector<Target> targets;
  UIRenderer kept;
};

TEST_F(DamageRedrawTest, ScriptedSessionMatchesFullRedrawsPixelForPixel) {
  kept.background = Color::FromRgba32(0x0E1116FF);
  auto* canvas = MakeCanvas();
  MakeImage(canvas, "Backdrop", 0, 0, 1280, 720, *Color::FromHex("#161B22"));
  auto ring = RingSprite();

  // A scrolling list of rows: a surface, a label, a progress bar, an icon.
  auto* list = MakeRect(canvas, "ListInstall", 40.5f, 60.25f, 800, 400);
  auto* viewport = SceneObject::Create("Viewport", list);
  viewport->AddComponent<RectTransform>()->Stretch();
  viewport->AddComponent<RectMask2D>();
  auto* contentObj = SceneObject::Create("Content", viewport);
  auto* content = contentObj->AddComponent<RectTransform>();
  content->anchorMin = content->anchorMax = content->pivot = {0, 1};
  content->sizeDelta = {800, 12 * 44};
  auto* sr = list->AddComponent<ScrollRect>();
  sr->content = content;
  sr->viewport = viewport->GetComponent<RectTransform>();
  std::vector<Image*> bars;
  std::vector<Text*> labels;
  for (int i = 0; i < 12; ++i) {
    auto* row = MakeImage(contentObj, "Item-" + std::to_string(i), 0, 12 * 44 - (i + 1) * 44.0f, 800, 40,
                          *Color::FromHex("#1F2630"));
    auto* name = MakeRect(row->GetSceneObject(), "TxtName", 10, 0, 400, 40)->AddComponent<Text>();
    name->text = "Package " + std::to_string(i) + " \xE2\x80\x94 \xE7\x8E\xAF\xE5\xA2\x83";
    name->fontSize = 20;
    name->alignment = TextAnchor::MiddleLeft;
    name->ellipsis = true;
    labels.push_back(name);
    auto* bar = MakeImage(row->GetSceneObject(), "ImgFore", 430, 14, 300, 10, *Color::FromHex("#3DA9FC"));
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->SetFillAmount(i / 12.0f);
    bars.push_back(bar);
    auto* icon = MakeImage(row->GetSceneObject(), "BtnDownload", 750, 4, 32, 32, *Color::FromHex("#F2F5F8"));
    icon->sprite = ring;
  }

  // A panel over the list that fades in and out with its canvas group.
  auto* panel = MakeImage(canvas, "PanelMessage", 300, 200, 680, 320, *Color::FromHex("#2A3340"));
  auto* panelObj = panel->GetSceneObject();
  auto* group = panelObj->AddComponent<CanvasGroup>();
  auto* title = MakeRect(panelObj, "TxtTitle", 20, 250, 640, 50)->AddComponent<RichText>();
  title->text = "<b>Install</b> <color=#3DA9FC>3 packages</color>?";
  title->fontSize = 28;
  auto* radial = MakeImage(panelObj, "ImgBusy", 300, 60, 80, 80, Color::White());
  radial->type = Image::Type::Filled;
  radial->fillMethod = Image::FillMethod::Radial360;
  radial->SetFillAmount(0.3f);
  panelObj->SetActive(false);

  // A status label that overflows its rectangle.
  auto* status = MakeRect(canvas, "TxtStatus", 900, 650, 60, 40)->AddComponent<Text>();
  status->horizontalOverflow = HorizontalWrapMode::Overflow;
  status->fontSize = 24;
  status->text = "Ready";
  // Two overlapping layers that change places.
  auto* red = MakeImage(canvas, "LayerA", 1000, 100, 150, 150, Color::FromRgba32(0xD04040FF));
  MakeImage(canvas, "LayerB", 1060, 160, 150, 150, Color::FromRgba32(0x40D040C0));

  struct Step {
    std::string name;
    std::function<void()> change;
    double maxShare;  // of the frame redrawn
  };
  const std::vector<Step> steps = {
      {"first frame", [] {}, 1.0},
      {"nothing changes", [] {}, 0.0},
      {"one progress bar moves", [&] { bars[3]->SetFillAmount(0.55f); }, 0.02},
      {"a label changes", [&] { labels[1]->text = "Package 1 \xE2\x80\x94 installing"; }, 0.05},
      {"an overflowing label grows", [&] { status->text = "Downloading 12 of 40 packages"; }, 0.05},
      {"the list scrolls", [&] { content->anchoredPosition = {content->anchoredPosition->x, 37.5f}; }, 0.5},
      {"the list scrolls again", [&] { content->anchoredPosition = {content->anchoredPosition->x, 80.25f}; }, 0.5},
      {"an icon is tinted", [&] { bars[5]->GetSceneObject()->Parent()->GetComponent<Image>()->SetTintColor(Color(0.5f, 0.6f, 1, 1)); }, 0.1},
      {"the panel opens transparent", [&] { group->alpha = 0.2f; panelObj->SetActive(true); }, 0.3},
      {"the panel fades in", [&] { group->alpha = 0.65f; }, 0.3},
      {"the panel is shown", [&] { group->alpha = 1; radial->SetFillAmount(0.8f); }, 0.3},
      {"the icon cross-fades", [&] { labels[6]->CrossFadeAlpha(0.1f, 0.2f, false); Frames(5); }, 0.05},
      {"the layers change places", [&] { red->GetSceneObject()->SetAsLastSibling(); }, 0.1},
      {"a sprite is swapped", [&] { radial->type = Image::Type::Simple; radial->sprite = ring; }, 0.3},
      {"the panel closes", [&] { panelObj->SetActive(false); }, 0.3},
      {"a control is selected: its focus ring shows",
       [&] { EventSystem::Current().SetSelected(bars[2]->GetSceneObject()->Parent()->GetComponent<Image>()->GetSceneObject()); }, 0.1},
      {"the ring moves to another row", [&] { EventSystem::Current().SetSelected(bars[4]->GetSceneObject()); }, 0.1},
      {"the list scrolls under the ring", [&] { content->anchoredPosition = {content->anchoredPosition->x, 60}; }, 0.5},
      {"the selection is dropped", [&] { EventSystem::Current().SetSelected(nullptr); }, 0.1},
      {"a row is removed", [&] { SceneObject::DestroyImmediate(bars[8]->GetSceneObject()->Parent()); }, 0.5},
      {"nothing changes again", [] {}, 0.0},
  };
  for (const auto& step : steps) {
    step.change();
    double share = DrawAndCompare(step.name);
    EXPECT_LE(share, step.maxShare) << step.name;
  }
}

TEST_F(DamageRedrawTest, AnUnchangedFrameDrawsNothingAndARequestRedrawsItsArea) {
  auto* canvas = MakeCanvas();
  MakeImage(canvas, "Back", 0, 0, 1280, 720, Color::FromRgba32(0x203040FF));
  cairo_surface_t* surface = targets[0].surface;
  EXPECT_TRUE(kept.DrawScene(surface));
  EXPECT_FALSE(kept.DrawScene(surface));
  EXPECT_TRUE(kept.LastDamage().empty());

  // Something drawn beyond the widgets asks for its area (canvas units, y up).
  RedrawRequests::Current().MarkRect({-640, 260, 100, 100});
  EXPECT_TRUE(kept.DrawScene(surface));
  ASSERT_EQ(kept.LastDamage().size(), 1u);
  PixelBox b = kept.LastDamage()[0];
  EXPECT_LE(b.x0, 0);
  EXPECT_LE(b.y0, 0);
  EXPECT_GE(b.x1, 100);
  EXPECT_GE(b.y1, 100);
  EXPECT_LT(b.Area(), 120 * 120);
  EXPECT_FALSE(kept.DrawScene(surface));

  // A new background or size means a whole frame.
  kept.background = Color::FromRgba32(0x101010FF);
  EXPECT_TRUE(kept.DrawScene(surface));
  ASSERT_EQ(kept.LastDamage().size(), 1u);
  EXPECT_EQ(kept.LastDamage()[0], (PixelBox{0, 0, 1280, 720}));
}

// A small box redrawn inside large scaled sprites (a backdrop grown from a
// small picture, a faded panel over it) shows what a full redraw shows.
TEST_F(DamageRedrawTest, ScaledSpritesCutByADamagedBoxMatchFullRedraws) {
  auto picture = std::make_shared<Texture>();
  picture->width = 333;
  picture->height = 187;
  picture->pixels.resize(333 * 187 * 4);
  for (int i = 0; i < 333 * 187; ++i) {
    picture->pixels[i * 4] = static_cast<uint8_t>(i * 7);
    picture->pixels[i * 4 + 1] = static_cast<uint8_t>(i * 13);
    picture->pixels[i * 4 + 2] = static_cast<uint8_t>(i / 333);
    picture->pixels[i * 4 + 3] = 255;
  }
  auto* canvas = MakeCanvas();
  MakeImage(canvas, "Backdrop", 0, 0, 1280, 720)->sprite = Sprite::Create(picture);
  auto* panel = MakeImage(canvas, "Panel", 100.5f, 50.25f, 900, 600, Color(1, 1, 1, 0.7f));
  panel->sprite = Sprite::Create(picture);
  auto* dot = MakeImage(canvas, "Dot", 333.3f, 222.7f, 37, 41, Color(1, 0, 0, 0.5f));
  DrawAndCompare("first frame");
  for (int i = 0; i < 6; ++i) {
    dot->GetSceneObject()->GetComponent<RectTransform>()->anchoredPosition = {100.0f + i * 147.3f, 100.0f + i * 83.1f};
    DrawAndCompare("the dot moved " + std::to_string(i + 1) + " times");
  }
}

}  // namespace
}  // namespace skyloft::testing
