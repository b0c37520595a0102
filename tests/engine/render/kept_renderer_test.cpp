// A renderer keeps what it made for earlier frames (layouts, scaled sprite
// copies, the last frame); none of it may show in what it draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/ui_renderer.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/text.h"
#include "support/engine_test.h"
#include "support/texture_difference.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

std::shared_ptr<Texture> RingTexture(uint8_t red) {
  auto t = std::make_shared<Texture>();
  t->width = t->height = 48;
  t->pixels.resize(48 * 48 * 4);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      int d = (x - 24) * (x - 24) + (y - 24) * (y - 24);
      uint8_t* p = &t->pixels[(y * 48 + x) * 4];
      p[0] = red;
      p[1] = static_cast<uint8_t>(x * 5);
      p[2] = 255;
      p[3] = d < 20 * 20 && d > 14 * 14 ? 255 : (d < 14 * 14 ? 100 : 0);
    }
  }
  return t;
}

class KeptRendererTest : public EngineTest {};

// One renderer draws a scrolling list of icons and labels frame after
// frame, at several frame sizes, while sprites are swapped, tinted and
// sliced and labels change; each frame must be what a fresh renderer draws.
TEST_F(KeptRendererTest, FramesMatchAFreshRenderer) {
  auto* canvas = MakeCanvas();
  MakeImage(canvas, "Backdrop", 0, 0, 1280, 720, *Color::FromHex("#161B22"));
  auto* list = MakeRect(canvas, "List", 40.5f, 60.25f, 600, 400);
  list->AddComponent<RectMask2D>();
  auto* contentObj = SceneObject::Create("Content", list);
  auto* content = contentObj->AddComponent<RectTransform>();
  content->anchorMin = content->anchorMax = content->pivot = {0, 1};
  content->sizeDelta = {600, 10 * 44};
  auto ring = Sprite::Create(RingTexture(255), "ring");
  auto framed = Sprite::Create(RingTexture(40), "framed");
  framed->borderLeft = framed->borderRight = framed->borderTop = framed->borderBottom = 10;
  std::vector<Image*> icons;
  std::vector<Text*> labels;
  for (int i = 0; i < 10; ++i) {
    auto* icon = MakeImage(contentObj, "Icon-" + std::to_string(i), 20 + i * 3.25f, 10 * 44 - (i + 1) * 44.0f, 32, 32,
                           i % 2 ? *Color::FromHex("#3DA9FC") : Color::White());
    icon->sprite = ring;
    icons.push_back(icon);
    auto* panel = MakeImage(contentObj, "Panel-" + std::to_string(i), 100, 10 * 44 - (i + 1) * 44.0f, 150 + i * 7.5f, 40);
    panel->sprite = framed;
    panel->type = Image::Type::Sliced;
    auto* label = MakeRect(panel->GetSceneObject(), "TxtName", 8, 0, 130, 40)->AddComponent<Text>();
    label->text = "Package " + std::to_string(i) + " \xE2\x80\x94 \xE7\x8E\xAF\xE5\xA2\x83";
    label->fontSize = 18;
    label->alignment = TextAnchor::MiddleLeft;
    label->ellipsis = i % 3 == 0;
    labels.push_back(label);
  }
  const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}, {1366, 768}};
  UIRenderer bySize[std::size(sizes)];
  UIRenderer kept;
  const struct {
    const char* name;
    float scroll;
    std::function<void()> change;
  } steps[] = {
      {"first frame", 0, [] {}},
      {"scrolled a whole pixel", 1, [] {}},
      {"scrolled part of a pixel", 7.25f, [] {}},
      {"scrolled back", 0, [] {}},
      {"the ring's texture is replaced", 0, [&] { ring->texture = RingTexture(90); }},
      {"an icon is tinted", 3.5f, [&] { icons[2]->color = Color(0.5f, 1, 0.25f); }},
      {"an icon is resized", 3.5f, [&] { icons[3]->GetSceneObject()->GetComponent<RectTransform>()->sizeDelta = {24, 30}; }},
      {"a label changes", 3.5f, [&] { labels[4]->text = "Package 4 \xE2\x80\x94 installing"; }},
      {"one canvas drawn alone at another size", 3.5f, [&] { kept.RenderCanvas(canvas->GetComponent<Canvas>(), 800, 600); }},
      {"scrolled back again", 0, [] {}},
  };
  for (const auto& step : steps) {
    step.change();
    content->anchoredPosition = {content->anchoredPosition->x, step.scroll};
    for (size_t i = 0; i < std::size(sizes); ++i) {
      auto [w, h] = sizes[i];
      UIRenderer fresh;
      Texture full = fresh.RenderScene(w, h);
      // Frames of one size redraw what changed; the other renderer draws
      // every size in turn, whole.
      EXPECT_EQ(FirstDifference(bySize[i].RenderScene(w, h), full, "kept", "fresh"), "") << step.name << " at " << w << "x" << h;
      EXPECT_EQ(FirstDifference(kept.RenderScene(w, h), full, "kept", "fresh"), "") << step.name << " at " << w << "x" << h << ", sizes in turn";
    }
  }
}

}  // namespace
}  // namespace skyloft::testing
