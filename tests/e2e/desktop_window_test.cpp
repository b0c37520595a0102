// The real window on a real X server (Xvfb): what it shows, how it takes the
// keyboard, and how each way out ends the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "engine/io/file_system.h"
#include "engine/io/texture_files.h"
#include "screens_app_run.h"
#include "support/xvfb_server.h"

namespace skyloft::testing {
namespace {

using namespace std::chrono_literals;

class DesktopWindowTest : public AppRunTest {
 protected:
  void SetUp() override {
    AppRunTest::SetUp();
    WriteDevice({{"mainApp", true}}, Catalogue(3));
    StartServer();
    // Fails (does not skip) without Xvfb: the window path must be tested.
    x = std::make_unique<XvfbServer>();
  }
  void TearDown() override {
    app.reset();
    x.reset();
    AppRunTest::TearDown();
  }

  // Starts the app in a window with a script; waits for its window.
  unsigned long Start(const std::string& script) {
    const std::string file = root + "/window.script";
    engine::fs::WriteAllText(file, script);
    log = root + "/app.log";
    app = std::make_unique<DisplayProcess>(x->Display(),
                                           "cd '" + root + "' && SKYLOFT_WINDOW_PATH=" + WindowPath() + " exec " + InstallerCommand() + " run --data '" + dataDir +
                                               "' --device '" + deviceDir + "' --server " + server->BaseUrl() +
                                               " --script '" + file + "'",
                                           log);
    unsigned long w = x->WaitForWindow("Skyloft installer");
    EXPECT_NE(w, 0u) << Log();
    return w;
  }
  bool WaitFor(const std::function<bool()>& done, std::chrono::seconds timeout = 20s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return done();
  }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
  std::string Log() const { return engine::fs::FileExists(log) ? engine::fs::ReadAllText(log) : ""; }
  // The way the window draws; empty: the one it picks itself.
  virtual std::string WindowPath() const { return ""; }
  std::unique_ptr<XvfbServer> x;
  std::unique_ptr<DisplayProcess> app;
  std::string log;
};

// Each of these runs on both ways the window draws: SDL's renderer, and the
// window's own surface that is used when the renderer would draw on the CPU.
class DesktopWindowPathTest : public DesktopWindowTest, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string WindowPath() const override { return GetParam(); }
};

// Waits for the first screen, saves the app's own screenshot, and then
// leaves the window to the test.
const char* kToList = "wait-for BtnClose 20\ntap BtnClose\nwait 1\nscreenshot shot.png\nwait 1\n"
                      "screenshot window-ready.png\nwait 600\n";

TEST_P(DesktopWindowPathTest, ShowsWhatTheAppRenders) {
  unsigned long w = Start(kToList);
  ASSERT_TRUE(WaitFor([&] { return engine::fs::FileExists(root + "/window-ready.png"); }, 40s)) << Log();
  // The path asked for is the one drawing.
  EXPECT_EQ(Logged("drawn on its own surface"), GetParam() == "software") << Log();
  int width = 0, height = 0;
  ASSERT_TRUE(x->WindowSize(w, width, height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  engine::Texture shown = x->Capture(w);
  engine::Texture own = engine::LoadTextureFromFile(root + "/window-ready.png");
  ASSERT_EQ(shown.width, own.width);
  ASSERT_EQ(shown.height, own.height);
  int differ = 0;
  for (int yy = 0; yy < own.height; ++yy) {
    for (int xx = 0; xx < own.width; ++xx) {
      uint32_t a = shown.PixelAt(xx, yy), b = own.PixelAt(xx, yy);
      for (int s = 8; s < 32; s += 8) {
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 24) {
          ++differ;
          break;
        }
      }
    }
  }
  // The same frame, up to what moves (a progress bar, a spinner).
  EXPECT_LT(differ, own.width * own.height / 100) << differ << " pixels differ";

  // A resize letterboxes the canvas: the bars show the backdrop.
  // On screen whole: a capture cannot read beyond the screen.
  ASSERT_EQ(x->Xdotool("windowmove " + std::to_string(w) + " 0 0"), 0);
  ASSERT_EQ(x->Xdotool("windowsize " + std::to_string(w) + " 1280 900"), 0);
  engine::Texture t;
  EXPECT_TRUE(WaitFor([&] {
    t = x->Capture(w);
    return t.height == 900 && (t.PixelAt(640, 10) >> 8) == 0x0E1116 && (t.PixelAt(640, 890) >> 8) == 0x0E1116;
  })) << t.width << "x" << t.height << " " << std::hex << (t.height ? t.PixelAt(640, 10) : 0);
}

TEST_P(DesktopWindowPathTest, TheSimulatedHeadsetsNoticeShowsOverTheCanvasButNotInIt) {
  unsigned long w = Start("wait-for BtnGotIt_Guidence 20\ntap BtnGotIt_Guidence\nwait 1\n"
                          "tap BtnTurnToEnvironmentList\nwait 0.2\nscreenshot notice.png\nwait 600\n");
  ASSERT_TRUE(WaitFor([&] { return engine::fs::FileExists(root + "/notice.png"); }, 40s)) << Log();
  EXPECT_TRUE(Logged("device: The headset opens the home app's list of environments")) << Log();
  // Pixels of the window's foot, around its middle, that differ from the
  // app's own frame.
  auto differences = [&] {
    engine::Texture shown = x->Capture(w);
    engine::Texture own = engine::LoadTextureFromFile(root + "/notice.png");
    int n = 0;
    for (int yy = 560; yy < 680; ++yy) {
      for (int xx = 340; xx < 940; ++xx) {
        uint32_t a = shown.PixelAt(xx, yy), b = own.PixelAt(xx, yy);
        for (int sh = 8; sh < 32; sh += 8) {
          if (std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)) > 24) {
            ++n;
            break;
          }
        }
      }
    }
    return n;
  };
  // Shown by the window, so the screenshot does not hold it; and gone after
  // its time.
  EXPECT_GT(differences(), 2000);
  EXPECT_TRUE(WaitFor([&] { return differences() < 200; }, 10s)) << differences();
}

TEST_P(DesktopWindowPathTest, TheClickThatFocusesTheWindowIsAClick) {
  unsigned long w = Start(kToList);
  ASSERT_TRUE(WaitFor([&] { return engine::fs::FileExists(root + "/window-ready.png"); }, 40s)) << Log();
  ASSERT_EQ(x->Xdotool("windowmove " + std::to_string(w) + " 0 0"), 0);
  // The focus elsewhere, then the window focused and clicked at once (as a
  // window manager does on a click): "Download all" at (160, 132).
  auto root = RunCommand("DISPLAY=" + x->Display() + " xwininfo -root | awk '/Window id/{print $4}'").output;
  ASSERT_EQ(x->Xdotool("windowfocus " + root), 0);
  ASSERT_EQ(x->Xdotool("mousemove --window " + std::to_string(w) + " 160 132 windowfocus " + std::to_string(w) +
                       " click 1"),
            0);
  EXPECT_TRUE(WaitFor([&] { return HostCalls("installApk").size() == 3; }, 40s)) << Log();
}

TEST_P(DesktopWindowPathTest, TabSelectsShowsTheRingAndEnterUsesTheSelection) {
  unsigned long w = Start(kToList);
  ASSERT_TRUE(WaitFor([&] { return engine::fs::FileExists(root + "/window-ready.png"); }, 40s)) << Log();
  ASSERT_EQ(x->Xdotool("windowmove " + std::to_string(w) + " 0 0"), 0);
  ASSERT_EQ(x->Xdotool("windowfocus --sync " + std::to_string(w)), 0);
  auto accentPixels = [&] {
    engine::Texture t = x->Capture(w);
    int n = 0;
    for (int yy = 0; yy < t.height; ++yy) {
      for (int xx = 0; xx < t.width; ++xx) n += (t.PixelAt(xx, yy) >> 8) == 0x3DA9FC;
    }
    return n;
  };
  const int before = accentPixels();
  // The pointer rests outside every control; in reading order the top bar
  // comes first: "Home", then "Home, quit".
  ASSERT_EQ(x->Xdotool("mousemove --window " + std::to_string(w) + " 640 700 key Tab"), 0);
  EXPECT_TRUE(WaitFor([&] { return accentPixels() > before + 200; })) << "no focus ring showed";
  ASSERT_EQ(x->Xdotool("key Tab Return"), 0);
  EXPECT_EQ(app->Wait(30s), 0) << Log();
  EXPECT_EQ(HostCalls("turnToMainApp").size(), 1u) << Log();
}

TEST_P(DesktopWindowPathTest, EscapeClosesTheMessagePanelInFront) {
  // The first screen's message panel covers the list: a click on "Download
  // all" at (160, 132) reaches the list only once Escape has closed it.
  unsigned long w = Start("wait-for BtnClose 20\nwait 1\nscreenshot first.png\nwait 600\n");
  ASSERT_TRUE(WaitFor([&] { return engine::fs::FileExists(root + "/first.png"); }, 40s)) << Log();
  ASSERT_EQ(x->Xdotool("windowmove " + std::to_string(w) + " 0 0"), 0);
  ASSERT_EQ(x->Xdotool("windowfocus --sync " + std::to_string(w)), 0);
  ASSERT_EQ(x->Xdotool("mousemove --window " + std::to_string(w) + " 160 132 click 1"), 0);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(HostCalls("installApk").empty()) << "the click went through the panel";
  ASSERT_EQ(x->Xdotool("key Escape"), 0);
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(x->Xdotool("mousemove --window " + std::to_string(w) + " 160 132 click 1"), 0);
  EXPECT_TRUE(WaitFor([&] { return HostCalls("installApk").size() == 3; }, 40s)) << Log();
}

INSTANTIATE_TEST_SUITE_P(BothPaths, DesktopWindowPathTest, ::testing::Values("software", "accelerated"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

struct WayOut {
  const char* name;
  std::function<void(XvfbServer&, DisplayProcess&, unsigned long)> act;
  int status;
  bool saves;  // the app's own quit: the stored files are written
};

class DesktopWindowWayOutTest : public DesktopWindowTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(DesktopWindowWayOutTest, EndsWithItsStatus) {
  const WayOut& way = GetParam();
  unsigned long w = Start(kToList);
  ASSERT_TRUE(WaitFor([&] { return engine::fs::FileExists(root + "/window-ready.png"); }, 40s)) << Log();
  way.act(*x, *app, w);
  int status = app->Wait(30s);
  EXPECT_EQ(status, way.status) << Log();
  EXPECT_EQ(Log().find("malloc"), std::string::npos) << Log();
  // The end is the app's own: Xlib's default handler, which prints this and
  // calls exit() from inside the failed call, never gets an error.
  EXPECT_EQ(Log().find("X Error of failed request"), std::string::npos) << Log();
  // Without a sound card the app says so in one line of its own; alsa-lib's
  // own diagnostics stay out of the output.
  EXPECT_EQ(Log().find("ALSA lib "), std::string::npos) << Log();
  EXPECT_EQ(Logged("(the app quit)"), way.saves) << Log();
  EXPECT_EQ(Logged("] quit"), way.saves) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DesktopWindowWayOutTest,
    ::testing::Values(
        WayOut{"WindowClosed", [](XvfbServer& x, DisplayProcess&, unsigned long w) { x.RequestClose(w); }, 0, true},
        WayOut{"Interrupted", [](XvfbServer&, DisplayProcess& p, unsigned long) { p.Signal(SIGINT); }, 130, false},
        WayOut{"Terminated", [](XvfbServer&, DisplayProcess& p, unsigned long) { p.Signal(SIGTERM); }, 143, false},
        WayOut{"WindowDestroyed",
               [](XvfbServer& x, DisplayProcess&, unsigned long w) { x.Xdotool("windowclose " + std::to_string(w)); },
               1, false},
        WayOut{"DisplayLost", [](XvfbServer& x, DisplayProcess&, unsigned long) { x.Stop(); }, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skyloft::testing
