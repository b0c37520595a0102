// `run`: starts the app through its start-up scene and runs the frame loop
// until the app quits, or for a number of frames (then the run ends the way
// the system closes an app: nothing is saved and no file is deleted).
#include <cstdio>

#include "app/command.h"
#include "app/launch_options.h"
#include "core/entry_point.h"
#include "engine/android/android_bridge.h"
#include "engine/io/console.h"
#include "engine/loop/clock.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/scene.h"
#include "sim/device/simulated_device.h"

namespace skyloft::app {

namespace {

int RunMain(const std::vector<std::string>& args) {
  LaunchOptions options = ParseLaunchOptions(args);
  if (!options.rest.empty()) throw UsageError("unknown option " + options.rest.front());
  PrepareDataDir(options.dataDir);
  ApplyLaunchOptions(options);
  // The headset's host activity: the simulated device, kept in its folder.
  engine::android::Player::SetCurrentActivity(sim::SimulatedDevice::Open(DeviceDir(options)));

  auto& loop = engine::FrameLoop::Main();
  loop.SetClock(std::make_shared<engine::RealClock>());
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
  int64_t ran = loop.Run(options.frames);
  loop.RemoveHook(hook);
  engine::Console::Info("engine: frame loop stopped after " + std::to_string(ran) + " frames" +
                        (loop.QuitRequested() ? " (the app quit)" : ""));
  engine::Scene::Current().Clear();
  engine::android::Player::SetCurrentActivity(nullptr);
  return 0;
}

Registration reg({"run", "run [--headless] [--data DIR] [--assets DIR] [--server URL] [--device DIR] [--frames N]",
                  "start the installer and run it until it quits (or for N frames)", RunMain});

}  // namespace
}  // namespace skyloft::app
