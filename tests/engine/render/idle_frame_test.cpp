// A kept frame surface whose scene read as it did for its last frame is not
// collected, compared or drawn again. Each case changes one thing the frame
// depends on while everything else stays: the next frame must see it and
// show exactly what a full redraw shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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

std::shared_ptr<Sprite> Checker() {
  auto t = std::make_shared<Texture>();
  t->width = t->height = 16;
  t->pixels.resize(16 * 16 * 4);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &t->pixels[(y * 16 + x) * 4];
      bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      p[0] = dark ? 40 : 230;
      p[1] = static_cast<uint8_t>(x * 16);
      p[2] = static_cast<uint8_t>(y * 16);
      p[3] = 255;
    }
  }
  return Sprite::Create(t, "checker");
}

// The scene every case starts from: a backdrop, a holder under a canvas
// group holding a sprite image, a filled bar and a label; a masked scroll
// view with a row; a second canvas that overlaps the first.
struct Scene {
  SceneObject* canvas = nullptr;
  SceneObject* holder = nullptr;
  CanvasGroup* group = nullptr;
  CanvasGroup* iconGroup = nullptr;  // alpha 1, under `group`
  Image* icon = nullptr;
  Image* bar = nullptr;
  Text* label = nullptr;
  RectMask2D* mask = nullptr;      // the scroll view's
  RectMask2D* plainMask = nullptr;  // over an image wider than it
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  SceneObject* second = nullptr;
  Image* overlay = nullptr;
  std::shared_ptr<Sprite> sprite;

  RectTransform* Rect(SceneObject* o) const { return o->GetComponent<RectTransform>(); }
  RectTransform* Rect(Component* c) const { return Rect(c->GetSceneObject()); }
};

Scene Build() {
  Scene s;
  s.sprite = Checker();
  s.canvas = MakeCanvas();
  MakeImage(s.canvas, "Backdrop", 0, 0, 1280, 720, *Color::FromHex("#161B22"));
  s.holder = MakeRect(s.canvas, "Holder", 100, 100, 600, 400);
  s.group = s.holder->AddComponent<CanvasGroup>();
  s.group->alpha = 0.8f;
  s.icon = MakeImage(s.holder, "Icon", 20, 20, 96, 64);
  s.icon->sprite = s.sprite;
  s.icon->color = *Color::FromHex("#F0E0D0");
  s.iconGroup = s.icon->GetSceneObject()->AddComponent<CanvasGroup>();
  s.bar = MakeImage(s.holder, "Bar", 20, 120, 400, 24, *Color::FromHex("#3DA9FC"));
  s.bar->type = Image::Type::Filled;
  s.bar->fillMethod = Image::FillMethod::Horizontal;
  s.bar->SetFillAmount(0.4f);
  s.label = MakeRect(s.holder, "Label", 20, 200, 300, 40)->AddComponent<Text>();
  s.label->text = "Installing packages, please wait";
  s.label->fontSize = 20;
  s.label->ellipsis = true;
  s.label->horizontalOverflow = HorizontalWrapMode::Overflow;

  auto* list = MakeRect(s.canvas, "List", 800, 100, 300, 200);
  auto* viewport = SceneObject::Create("Viewport", list);
  viewport->AddComponent<RectTransform>()->Stretch();
  s.mask = viewport->AddComponent<RectMask2D>();
  auto* contentObj = SceneObject::Create("Content", viewport);
  s.content = contentObj->AddComponent<RectTransform>();
  s.content->anchorMin = s.content->anchorMax = s.content->pivot = {0, 1};
  s.content->sizeDelta = {300, 400};
  s.scroll = list->AddComponent<ScrollRect>();
  s.scroll->content = s.content;
  s.scroll->viewport = viewport->GetComponent<RectTransform>();
  MakeImage(contentObj, "Row", 0, 250, 300, 200, *Color::FromHex("#E05050"));

  auto* clip = MakeRect(s.canvas, "Clip", 100, 560, 200, 100);
  s.plainMask = clip->AddComponent<RectMask2D>();
  MakeImage(clip, "Wide", -50, 20, 400, 60, *Color::FromHex("#C0A040"));

  s.second = MakeCanvas("Second");
  s.second->GetComponent<Canvas>()->sortingOrder = 1;
  s.overlay = MakeImage(s.second, "Overlay", 150, 150, 120, 120, *Color::FromHex("#20C080"));
  return s;
}

struct IdleCase {
  const char* name;
  std::function<void(Scene&)> change;
};

class IdleFrameTest : public EngineTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleFrameTest, NextFrameShowsTheChange) {
  Scene s = Build();
  UIRenderer kept;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1366, 768);
  kept.DrawScene(surface);
  // Nothing changed: nothing is drawn.
  EXPECT_FALSE(kept.DrawScene(surface));
  EXPECT_FALSE(kept.DrawScene(surface));
  Texture before = SurfaceToTexture(surface);

  GetParam().change(s);
  kept.DrawScene(surface);
  Texture after = SurfaceToTexture(surface);
  UIRenderer fresh;
  Texture full = fresh.RenderScene(1366, 768);
  EXPECT_EQ(FirstDifference(after, full), "");
  // The change shows (else the case tests nothing).
  EXPECT_NE(FirstDifference(before, full), "");
  // And the frame after it is idle again.
  EXPECT_FALSE(kept.DrawScene(surface));
  cairo_surface_destroy(surface);
}

const IdleCase kCases[] = {
    {"IconMoves", [](Scene& s) { s.Rect(s.icon)->anchoredPosition += Vector2{7, 0}; }},
    {"IconResizes", [](Scene& s) { s.Rect(s.icon)->sizeDelta += Vector2{0, 9}; }},
    {"IconPivotMoves", [](Scene& s) { s.Rect(s.icon)->pivot = {0.5f, 0.5f}; }},
    {"IconAnchorsMove", [](Scene& s) { s.Rect(s.icon)->anchorMax = {0.3f, 0.2f}; }},
    {"IconLowerAnchorMoves", [](Scene& s) { s.Rect(s.icon)->anchorMin = {s.Rect(s.icon)->anchorMin->x, 0.1f}; }},
    {"IconWidens", [](Scene& s) { s.Rect(s.icon)->sizeDelta += Vector2{5, 0}; }},
    {"HolderScalesUpright", [](Scene& s) { s.Rect(s.holder)->localScale = {s.Rect(s.holder)->localScale->x, 1.5f}; }},
    {"HolderMoves", [](Scene& s) { s.Rect(s.holder)->anchoredPosition -= Vector2{0, 11}; }},
    {"HolderScales", [](Scene& s) { s.Rect(s.holder)->localScale = {1.25f, 1.25f}; }},
    {"CanvasRootResizes", [](Scene& s) { s.Rect(s.second)->sizeDelta -= Vector2{0, 40}; }},
    {"IconColour", [](Scene& s) { s.icon->color = *Color::FromHex("#80FF80"); }},
    {"IconTint", [](Scene& s) { s.icon->SetTintColor(Color(0.5f, 0.5f, 1.0f)); }},
    {"IconOverrideSprite", [](Scene& s) { s.icon->overrideSprite = Checker(); s.icon->overrideSprite->x = 4; }},
    {"IconSpriteGoes", [](Scene& s) { s.icon->sprite = nullptr; }},
    {"SpriteAreaChangesInPlace", [](Scene& s) { s.sprite->x = 4; s.sprite->width = 8; }},
    {"IconSliced",
     [](Scene& s) {
       s.icon->type = Image::Type::Sliced;
       s.sprite->borderLeft = 3;
     }},
    {"SpriteTextureChangesInPlace",
     [](Scene& s) {
       auto t = std::make_shared<Texture>(*s.sprite->texture);
       for (size_t i = 0; i < t->pixels.size(); i += 4) t->pixels[i] = 255;
       s.sprite->texture = t;
     }},
    {"IconPreserveAspect", [](Scene& s) { s.icon->preserveAspect = true; }},
    {"IconTiled", [](Scene& s) { s.icon->type = Image::Type::Tiled; }},
    {"BarFillAmount", [](Scene& s) { s.bar->SetFillAmount(0.7f); }},
    {"BarFillMethod", [](Scene& s) { s.bar->fillMethod = Image::FillMethod::Vertical; }},
    {"BarFillOrigin", [](Scene& s) { s.bar->fillOrigin = 1; }},
    {"BarRadialClockwise",
     [](Scene& s) {
       s.bar->fillMethod = Image::FillMethod::Radial360;
       s.bar->fillClockwise = false;
     }},
    {"BarDisabled", [](Scene& s) { s.bar->SetEnabled(false); }},
    {"LabelText", [](Scene& s) { s.label->text = "Installed"; }},
    {"LabelFontSize", [](Scene& s) { s.label->fontSize = 26; }},
    {"LabelFontStyle", [](Scene& s) { s.label->fontStyle = FontStyle::Bold; }},
    {"LabelAlignment", [](Scene& s) { s.label->alignment = TextAnchor::MiddleRight; }},
    {"LabelWraps",
     [](Scene& s) {
       s.label->horizontalOverflow = HorizontalWrapMode::Wrap;  // two lines
       s.label->ellipsis = false;
       s.label->verticalOverflow = VerticalWrapMode::Overflow;
     }},
    {"LabelEllipsisOff", [](Scene& s) { s.label->ellipsis = false; s.label->horizontalOverflow = HorizontalWrapMode::Wrap; }},
    {"LabelFont", [](Scene& s) { s.label->font = Font::Named("Serif", "DejaVu Serif"); }},
    {"LabelFontFamiliesInPlace",
     [](Scene& s) {
       s.label->font = std::make_shared<Font>(*s.label->font);
       s.label->font->families = "DejaVu Serif";
     }},
    {"LabelMarkup", [](Scene& s) { s.label->text = "<b>Installing</b>"; s.label->supportRichText = true; }},
    {"LabelColour", [](Scene& s) { s.label->color = *Color::FromHex("#FFD000"); }},
    {"GroupAlpha", [](Scene& s) { s.group->alpha = 0.3f; }},
    {"GroupHidesAll", [](Scene& s) { s.group->alpha = 0; }},
    {"GroupIgnoresParents", [](Scene& s) { s.iconGroup->ignoreParentGroups = true; }},
    {"MaskDisabled", [](Scene& s) { s.plainMask->SetEnabled(false); }},
    {"ContentScrolls", [](Scene& s) { s.content->anchoredPosition += Vector2{0, 60}; }},
    {"ScrollViewportGoes",
     [](Scene& s) {
       s.mask->SetEnabled(false);
       s.scroll->viewport = nullptr;
     }},
    {"CanvasOrderSwaps", [](Scene& s) { s.second->GetComponent<Canvas>()->sortingOrder = -1; }},
    {"ObjectDeactivated", [](Scene& s) { s.icon->GetSceneObject()->SetActive(false); }},
    {"SiblingsReorder", [](Scene& s) { s.Rect(s.bar)->anchoredPosition = {s.Rect(s.bar)->anchoredPosition->x, 30}; s.bar->GetSceneObject()->SetAsFirstSibling(); }},
    {"ImageAdded", [](Scene& s) { MakeImage(s.holder, "New", 300, 300, 50, 50, *Color::FromHex("#FFFFFF")); }},
    {"ImageDestroyed", [](Scene& s) { SceneObject::DestroyImmediate(s.bar->GetSceneObject()); }},
    {"FocusRingShows", [](Scene& s) { EventSystem::Current().SetSelected(s.icon->GetSceneObject()); }},
};

INSTANTIATE_TEST_SUITE_P(Changes, IdleFrameTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes that need a frame of their own before the one tested.
TEST_F(EngineTest, IdleFrameSeesChangesAfterIdleFrames) {
  Scene s = Build();
  UIRenderer kept;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  auto check = [&](const char* step) {
    kept.DrawScene(surface);
    UIRenderer fresh;
    EXPECT_EQ(FirstDifference(SurfaceToTexture(surface), fresh.RenderScene(1280, 720)), "") << step;
    // Idle frames until the next change is checked against a record.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(kept.DrawScene(surface)) << step;
  };
  check("first");
  // A focus ring that moves, then goes.
  EventSystem::Current().SetSelected(s.icon->GetSceneObject());
  check("ring on the icon");
  EventSystem::Current().SetSelected(s.bar->GetSceneObject());
  check("ring on the bar");
  EventSystem::Current().SetSelected(nullptr);
  check("ring gone");
  // A sliced sprite whose border grows in place.
  s.icon->type = Image::Type::Sliced;
  s.sprite->borderLeft = 2;
  check("sliced");
  s.sprite->borderTop = 5;
  check("border grows");
  // Line spacing of a label of two lines.
  s.label->horizontalOverflow = HorizontalWrapMode::Wrap;
  s.label->ellipsis = false;
  s.label->verticalOverflow = VerticalWrapMode::Overflow;
  s.label->text = "Installing packages, please wait while they unpack";
  check("two lines");
  s.label->lineSpacing = 1.6f;
  check("spaced");
  // A new background redraws everything.
  kept.background = Color::FromRgba32(0x203040FF);
  check("background");
  cairo_surface_destroy(surface);
}

// A widget setting the renderer has never heard of is covered: it notes its
// change on its owner, and the next frame draws the widget's area again.
class BadgedImage : public Image {
 public:
  Noted<int> badge{this, 0};
};

TEST_F(EngineTest, ANewWidgetSettingRedrawsWithoutBeingListedAnywhere) {
  Build();
  auto* holder = MakeRect(Canvas::ActiveCanvases().front()->GetSceneObject(), "Badged", 40, 600, 30, 30);
  auto* badged = holder->AddComponent<BadgedImage>();
  UIRenderer kept;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  kept.DrawScene(surface);
  EXPECT_FALSE(kept.DrawScene(surface));
  badged->badge = 3;
  EXPECT_TRUE(kept.DrawScene(surface));
  ASSERT_EQ(kept.LastDamage().size(), 1u);
  const PixelBox b = kept.LastDamage()[0];
  EXPECT_TRUE(b.x0 <= 40 && b.x1 >= 70 && b.y0 <= 90 && b.y1 >= 120) << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1;
  EXPECT_LT(b.Area(), 40 * 40);
  EXPECT_FALSE(kept.DrawScene(surface));
  // The same value again is no change.
  badged->badge = 3;
  EXPECT_FALSE(kept.DrawScene(surface));
  cairo_surface_destroy(surface);
}

// Setting what every setting already is (as code refreshing a panel each
// frame does) keeps the frame idle.
TEST_F(EngineTest, SettingTheSameValuesAgainKeepsTheFrameIdle) {
  Scene s = Build();
  UIRenderer kept;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  kept.DrawScene(surface);
  EXPECT_FALSE(kept.DrawScene(surface));
  s.label->text = std::string(s.label->text.Get());
  s.bar->SetFillAmount(0.4f);
  s.icon->sprite = s.sprite;
  s.group->alpha = 0.8f;
  s.Rect(s.icon)->anchoredPosition = s.Rect(s.icon)->anchoredPosition.Get();
  s.icon->SetTintColor(s.icon->TintColor());
  s.plainMask->SetEnabled(true);
  EXPECT_FALSE(kept.DrawScene(surface));
  cairo_surface_destroy(surface);
}

// A redraw request draws again although no widget changed.
TEST_F(EngineTest, IdleFrameHonoursRedrawRequests) {
  Build();
  UIRenderer kept;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  kept.DrawScene(surface);
  EXPECT_FALSE(kept.DrawScene(surface));
  RedrawRequests::Current().MarkRect({-100, -100, 50, 50});
  EXPECT_TRUE(kept.DrawScene(surface));
  EXPECT_FALSE(kept.LastDamage().empty());
  EXPECT_FALSE(kept.DrawScene(surface));
  RedrawRequests::Current().MarkAll();
  EXPECT_TRUE(kept.DrawScene(surface));
  ASSERT_EQ(kept.LastDamage().size(), 1u);
  EXPECT_EQ(kept.LastDamage()[0], (PixelBox{0, 0, 1280, 720}));
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace skyloft::testing
