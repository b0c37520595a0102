#include "engine/window/window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/loop/frame_loop.h"
#include "engine/render/texture_io.h"
#include "support/engine_test.h"
#include "widgets/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

class WindowTest : public EngineTest {};

TEST_F(WindowTest, WindowPointsMapOntoTheLetterboxedCanvas) {
  struct Case {
    int w, h;
    double px, py;
    bool inside;
    Vector2 expected;
  };
  // The canvas is 1280 x 720 with its origin in the middle and y upwards. At 2560 x 1440 the scale
  // is 2, so x = 2558 / 2 - 640 = 639 and y = 360 - 1438 / 2 = -359. At 1280 x 1000 the scale is 1
  // and the bands are (1000 - 720) / 2 = 140 high, so y = 100 lies 40 above the canvas. The point
  // is filled in even when it is outside.
  const Case cases[] = {
      {1280, 720, 0, 0, true, {-640, 360}},
      {1280, 720, 640, 360, true, {0, 0}},
      {2560, 1440, 2560 - 2, 1440 - 2, true, {639, -359}},
      {1280, 1000, 640, 100, false, {0, 360 + 40}},  // in the band above the canvas
      {1280, 1000, 640, 500, true, {0, 0}},
  };
  for (const auto& c : cases) {
    Vector2 p;
    EXPECT_EQ(Window::WindowToCanvas(c.w, c.h, c.px, c.py, p), c.inside);
    EXPECT_NEAR(p.x, c.expected.x, 0.01);
    EXPECT_NEAR(p.y, c.expected.y, 0.01);
  }
}

TEST_F(WindowTest, WithoutDisplayTheWindowIsHeadlessAndSaysWhy) {
  const char* display = std::getenv("DISPLAY");
  // Copied, because the pointer from getenv need not stay valid once the variable is unset.
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string savedWayland = wayland ? wayland : "";
  unsetenv("WAYLAND_DISPLAY");
  std::string why;
  auto w = OpenWindow(false, "test", &why);
  EXPECT_TRUE(w->IsHeadless());
  EXPECT_NE(why.find("DISPLAY"), std::string::npos);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  if (!savedWayland.empty()) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

TEST_F(WindowTest, HeadlessRunSavesTheCurrentFrame) {
  auto window = OpenWindow(true, "test");
  window->Attach(FrameLoop::Main());
  auto* canvas = MakeCanvas();
  MakeImage(canvas, "Back", 0, 0, 1280, 720, Color::FromRgba32(0x3DA9FCFF));
  Frames(3);
  std::string path = dataDir + "/shot.png";
  window->SaveScreenshot(path);
  window->Detach();
  Texture t = LoadTextureFromFile(path);
  // The image covers the whole canvas, so the middle pixel must have its colour. PixelAt packs red
  // in the top byte and alpha in the lowest, the same order as the constant given to FromRgba32.
  EXPECT_EQ(t.PixelAt(640, 360), 0x3DA9FCFFu);
}

}  // namespace
}  // namespace skyloft::testing
