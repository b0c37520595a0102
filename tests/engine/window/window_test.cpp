#include "engine/window/window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/loop/frame_loop.h"
#include "engine/io/file_system.h"
#include "engine/io/texture_files.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/button.h"
#include "engine/widgets/event_system.h"
#include "engine/window/sdl_input.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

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
  EXPECT_EQ(t.PixelAt(640, 360), 0x3DA9FCFFu);
}

TEST_F(WindowTest, ADeviceNoticeLastsItsTimeAndIsNeverPartOfTheFrame) {
  auto window = OpenWindow(true, "test");
  window->Attach(FrameLoop::Main());
  auto* canvas = MakeCanvas();
  MakeImage(canvas, "Back", 0, 0, 1280, 720, Color::FromRgba32(0x3DA9FCFF));
  Frames(3);
  const std::string before = dataDir + "/before.png", during = dataDir + "/during.png";
  window->SaveScreenshot(before);
  window->ShowNotice("The headset opens the home app", 1.0);
  Frames(1);
  EXPECT_EQ(window->Notice(), "The headset opens the home app");
  window->SaveScreenshot(during);
  EXPECT_EQ(engine::fs::ReadAllBytes(during), engine::fs::ReadAllBytes(before));
  FrameLoop::Main().RunFor(1.05);
  EXPECT_EQ(window->Notice(), "");
  // A new notice replaces the one showing, with its own time.
  window->ShowNotice("one", 1.0);
  FrameLoop::Main().RunFor(0.5);
  window->ShowNotice("two", 1.0);
  FrameLoop::Main().RunFor(0.7);
  EXPECT_EQ(window->Notice(), "two");
  window->Detach();
}

}  // namespace
}  // namespace skyloft::testing

namespace skyloft::testing {
namespace {

using namespace engine;

class PauseProbe : public Component {
 public:
  std::vector<bool> seen;
  void OnAppPause(bool paused) override { seen.push_back(paused); }
};

SDL_Event WindowEvent(Uint8 kind) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = kind;
  return e;
}

SDL_Event Mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

TEST_F(WindowTest, FocusChangesBecomeAppPauseAndResumeOnTheNextFrame) {
  auto* probe = SceneObject::Create("Probe")->AddComponent<PauseProbe>();
  SdlInput input;
  input.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 1280, 720);  // not paused: nothing
  input.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 1280, 720);
  input.Handle(WindowEvent(SDL_WINDOWEVENT_MINIMIZED), 1280, 720);  // already paused
  EXPECT_TRUE(probe->seen.empty());
  Frames(1);
  EXPECT_EQ(probe->seen, (std::vector<bool>{true}));
  input.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 1280, 720);
  Frames(1);
  EXPECT_EQ(probe->seen, (std::vector<bool>{true, false}));
}

TEST_F(WindowTest, MouseClicksReachButtonsThroughTheLetterbox) {
  EventSystem::Current().Reset();
  auto* canvas = MakeCanvas();
  auto* img = MakeImage(canvas, "BtnQuit", 1180, 620, 100, 100);  // top-right corner of the canvas
  auto* btn = img->GetSceneObject()->AddComponent<Button>();
  int clicks = 0;
  btn->onClick.AddListener([&] { ++clicks; });
  SdlInput input;
  // A 1600 x 1200 window shows the canvas 1600 x 900 with bands of 150.
  input.Handle(Mouse(SDL_MOUSEMOTION, 1550, 200), 1600, 1200);
  input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 1550, 200), 1600, 1200);
  input.Handle(Mouse(SDL_MOUSEBUTTONUP, 1550, 200), 1600, 1200);
  EXPECT_EQ(clicks, 1);
  // A click selects nothing: Enter does not use the button again.
  SDL_Event enter{};
  enter.type = SDL_KEYDOWN;
  enter.key.keysym.sym = SDLK_RETURN;
  input.Handle(enter, 1600, 1200);
  EXPECT_EQ(clicks, 1);
  // Tab selects it (it is the only control); Enter uses it.
  SDL_Event tab{};
  tab.type = SDL_KEYDOWN;
  tab.key.keysym.sym = SDLK_TAB;
  input.Handle(tab, 1600, 1200);
  input.Handle(enter, 1600, 1200);
  EXPECT_EQ(clicks, 2);
  input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 1550, 100), 1600, 1200);  // in the band above
  input.Handle(Mouse(SDL_MOUSEBUTTONUP, 1550, 100), 1600, 1200);
  EXPECT_EQ(clicks, 2);
  input.Handle(enter, 1600, 1200);  // pressing outside deselected it
  EXPECT_EQ(clicks, 2);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  input.Handle(quit, 1600, 1200);
  EXPECT_TRUE(FrameLoop::Main().QuitRequested());
  EventSystem::Current().Reset();
}

}  // namespace
}  // namespace skyloft::testing
