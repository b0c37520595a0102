// `run`: starts the app through its start-up scene and runs the frame loop
// until the app quits, or for a number of frames (then the run ends the way
// the system closes an app: nothing is saved and no file is deleted).
//
// With --script FILE the run plays the script's actions (script_parser.h).
// Headless, the run ends with the script; a line that cannot be carried out
// ends it with the line number, the reason and exit status 1.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "cli/command.h"
#include "cli/launch_options.h"
#include "cli/script_parser.h"
#include "cli/script_player.h"
#include "startup/entry_point.h"
#include "startup/game_mgr.h"
#include "core/singleton_registry.h"
#include "engine/android/android_bridge.h"
#include "engine/audio/audio_device.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/loop/clock.h"
#include "engine/loop/frame_loop.h"
#include "engine/loop/stop_signals.h"
#include "engine/scene/scene.h"
#include "engine/window/window.h"
#include "sim/device/simulated_device.h"

namespace skyloft::cli {

namespace {

// The options only `run` takes, out of those the launcher's parser left.
struct RunOptions {
  std::string script;
  // Played instead when no window could be opened and no --script is given
  // (the demo's way to stay useful without a display).
  std::string headlessScript;
  std::string screenshot;  // the last frame, saved when the run ends
};

RunOptions ParseRunOptions(const std::vector<std::string>& rest) {
  RunOptions o;
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& a = rest[i];
    if (a == "--script" || a == "--script-when-headless" || a == "--screenshot") {
      if (i + 1 >= rest.size() || rest[i + 1].empty()) throw UsageError(a + " needs a file");
      (a == "--script" ? o.script : a == "--screenshot" ? o.screenshot : o.headlessScript) = rest[++i];
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  return o;
}

ScriptServices MakeScriptServices(engine::Window* window, std::weak_ptr<sim::SimulatedDevice> device) {
  ScriptServices services;
  services.screenshot = [window](const std::string& path) {
    const std::string folder = engine::fs::DirectoryName(path);
    if (!folder.empty()) engine::fs::CreateDirectories(folder);
    window->SaveScreenshot(path);
    engine::Console::Info("screenshot " + path);
  };
  services.back = [device] {
    auto d = device.lock();
    if (!d || !d->ReturnFromMainApp()) throw std::runtime_error("the user is not in the main app");
  };
  return services;
}

int RunMain(const std::vector<std::string>& args) {
  LaunchOptions options = ParseLaunchOptions(args);
  RunOptions runOptions = ParseRunOptions(options.rest);
  // A bad script is reported before anything starts.
  std::vector<ScriptAction> actions, headlessActions;
  for (auto [file, into] : {std::pair{&runOptions.script, &actions}, {&runOptions.headlessScript, &headlessActions}}) {
    if (file->empty()) continue;
    try {
      *into = LoadScript(*file);
    } catch (const ScriptError& e) {
      std::fprintf(stderr, "skyloft-installer: script %s: %s\n", file->c_str(), e.what());
      return 1;
    }
  }
  PrepareDataDir(options.dataDir);
  ApplyLaunchOptions(options);
  // The headset's host activity: the simulated device, kept in its folder.
  auto device = sim::SimulatedDevice::Open(DeviceDir(options));
  engine::android::Player::SetCurrentActivity(device);

  auto& loop = engine::FrameLoop::Main();
  loop.SetClock(std::make_shared<engine::RealClock>());
  // SIGINT and SIGTERM end the run as the system closes an app.
  engine::CatchStopSignals();
  // A window where a display can be used; the same frame loop runs headless
  // otherwise.
  std::string why;
  auto window = engine::OpenWindow(options.headless, "Skyloft installer", &why);
  window->Attach(loop);
  // Closing the window is the user's quit, as the quit button.
  window->onCloseRequested = [&loop] {
    if (GameMgr::Instance().running) {
      GameMgr::Instance().Quit();
    } else {
      loop.Quit();
    }
  };
  if (!window->IsHeadless()) {
    std::string noAudio;
    if (auto audio = engine::SdlAudioDevice::TryOpen(noAudio)) {
      engine::AudioDevice::Use(std::move(audio));
    } else {
      engine::Console::Warning("engine: playing no sound (" + noAudio + ")");
    }
  }
  // A window of SDL's offscreen or dummy driver shows nobody anything.
  const std::string described = window->Describe();
  const bool seen = !window->IsHeadless() && described.find("(offscreen)") == std::string::npos &&
                    described.find("(dummy)") == std::string::npos;
  std::unique_ptr<ScriptPlayer> player;
  std::string scriptFile = runOptions.script;
  if (scriptFile.empty() && !seen && !runOptions.headlessScript.empty()) {
    scriptFile = runOptions.headlessScript;
    actions = std::move(headlessActions);
  }
  if (!scriptFile.empty()) {
    player = std::make_unique<ScriptPlayer>(std::move(actions), MakeScriptServices(window.get(), device));
  }
  EntryPoint::RegisterStartupScene();
  engine::Scene::Current().Load(EntryPoint::kSceneName);

  // The engine reports its own start (after the first frame, once the app's
  // log file listens) and its end. A script that ends headless ends the run.
  bool reported = false;
  const bool headless = !seen;
  int hook = loop.AddHook(engine::FramePhase::EndOfFrame, [&] {
    if (!reported) {
      reported = true;
      engine::Console::Info("engine: frame loop running at " + std::to_string(static_cast<int>(loop.FrameRate())) +
                            " frames per second");
    }
    if (player && (player->Failed() || (player->Finished() && headless))) loop.Quit();
  });
  if (headless) {
    engine::Console::Info("engine: running headless (" + (window->IsHeadless() ? why : "nothing shows in a " + described) +
                          ")");
  } else {
    engine::Console::Info("engine: showing a " + window->Describe());
  }
  if (player) player->Start();
  int64_t ran = loop.Run(options.frames);
  loop.RemoveHook(hook);
  if (player) player->Stop();
  if (!runOptions.screenshot.empty()) {
    window->SaveScreenshot(runOptions.screenshot);
    engine::Console::Info("engine: last frame saved to " + runOptions.screenshot);
  }
  window->Detach();
  const int systemEnd = loop.SystemEndStatus();
  engine::Console::Info("engine: frame loop stopped after " + std::to_string(ran) + " frames" +
                        (systemEnd          ? " (ended by the system, status " + std::to_string(systemEnd) + ")"
                         : loop.QuitRequested() ? " (the app quit)"
                                                : ""));
  engine::Scene::Current().Clear();
  // The app's managers go while the engine they hold is still whole, not in
  // whatever order the process tears its statics down.
  MyFramework::SingletonRegistry::ResetAll();
  engine::AudioDevice::Use(nullptr);
  engine::android::Player::SetCurrentActivity(nullptr);
  if (systemEnd) return systemEnd;
  if (player && player->Failed()) {
    std::fprintf(stderr, "skyloft-installer: script %s stopped at %s\n", scriptFile.c_str(),
                 player->Failure().c_str());
    return 1;
  }
  return 0;
}

Registration reg({"run",
                  "run [--headless] [--data DIR] [--assets DIR] [--server URL] [--device DIR] [--frames N] "
                  "[--script FILE] [--script-when-headless FILE] [--screenshot FILE.png]",
                  "start the installer and run it until it quits (or for N frames, or to the end of a script)",
                  RunMain});

}  // namespace
}  // namespace skyloft::cli
