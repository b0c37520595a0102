// `run`: starts the app through its start-up scene and runs the frame loop
// until the app quits, or for a number of frames (then the run ends the way
// the system closes an app: nothing is saved and no file is deleted).
#include <cstdio>

#include "app/command.h"
#include "app/launch_options.h"
#include "core/entry_point.h"
#include "engine/android/android_bridge.h"
#include "engine/audio/audio_device.h"
#include "engine/io/console.h"
#include "engine/loop/clock.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/window/window.h"
#include "sim/device/simulated_device.h"

namespace skyloft::app {

namespace {

int RunMain(const std::vector<std::string>& args) {
  LaunchOptions options = ParseLaunchOptions(args);
  std::string screenshot;  // where the last frame goes, when asked for
  for (size_t i = 0; i < options.rest.size(); ++i) {
    if (options.rest[i] != "--screenshot") continue;
    if (i + 1 >= options.rest.size()) throw UsageError("--screenshot needs a file name");
    screenshot = options.rest[i + 1];
    options.rest.erase(options.rest.begin() + static_cast<std::ptrdiff_t>(i),
                       options.rest.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    break;
  }
  if (!options.rest.empty()) throw UsageError("unknown option " + options.rest.front());
  PrepareDataDir(options.dataDir);
  ApplyLaunchOptions(options);
  // The headset's host activity: the simulated device, kept in its folder.
  engine::android::Player::SetCurrentActivity(sim::SimulatedDevice::Open(DeviceDir(options)));

  auto& loop = engine::FrameLoop::Main();
  loop.SetClock(std::make_shared<engine::RealClock>());
  // A window where a display can be used; the same frame loop runs headless
  // otherwise.
  std::string why;
  auto window = engine::OpenWindow(options.headless, "Skyloft installer", &why);
  window->Attach(loop);
  if (!window->IsHeadless()) {
    std::string noAudio;
    if (auto audio = engine::SdlAudioDevice::TryOpen(noAudio)) {
      engine::AudioDevice::Use(std::move(audio));
    } else {
      engine::Console::Warning("engine: playing no sound (" + noAudio + ")");
    }
  }
  EntryPoint::RegisterStartupScene();
  engine::Scene::Current().Load(EntryPoint::kSceneName);

  // The engine reports its own start (after the first frame, once the app's
  // log file listens) and its end.
  bool reported = false;
  int hook = loop.AddHook(engine::FramePhase::EndOfFrame, [&] {
    if (reported) return;
    reported = true;
    engine::Console::Info("engine: frame loop running at " + std::to_string(static_cast<int>(loop.FrameRate())) +
                          " frames per second");
  });
  if (window->IsHeadless()) {
    engine::Console::Info("engine: running headless (" + why + ")");
  } else {
    engine::Console::Info("engine: showing a " + window->Describe());
  }
  int64_t ran = loop.Run(options.frames);
  loop.RemoveHook(hook);
  if (!screenshot.empty()) {
    window->SaveScreenshot(screenshot);
    engine::Console::Info("engine: last frame saved to " + screenshot);
  }
  window->Detach();
  engine::Console::Info("engine: frame loop stopped after " + std::to_string(ran) + " frames" +
                        (loop.QuitRequested() ? " (the app quit)" : ""));
  engine::Scene::Current().Clear();
  engine::AudioDevice::Use(nullptr);
  engine::android::Player::SetCurrentActivity(nullptr);
  return 0;
}

Registration reg({"run",
                  "run [--headless] [--data DIR] [--assets DIR] [--server URL] [--device DIR] [--frames N] "
                  "[--screenshot FILE.png]",
                  "start the installer and run it until it quits (or for N frames)", RunMain});

}  // namespace
}  // namespace skyloft::app
