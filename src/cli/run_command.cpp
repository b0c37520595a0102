// `run`: starts the app through its start-up scene and runs the frame loop
// until the app quits, or for a number of frames (then the run ends the way
// the system closes an app: nothing is saved and no file is deleted).
//
// With --script FILE the run plays the script's actions (script_parser.h).
// Headless, the run ends with the script; in a window the window stays with
// the user once the script is played, until it is closed. A line that cannot
// be carried out ends the run with the line number, the reason and exit
// status 1; lines that cannot be read are all reported before the run starts.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "cli/command.h"
#include "cli/handed_over_commands.h"
#include "cli/headset_connection.h"
#include "cli/launch_options.h"
#include "cli/assets_check.h"
#include "cli/program_data.h"
#include "cli/script_parser.h"
#include "cli/script_player.h"
#include "startup/entry_point.h"
#include "startup/run_end.h"
#include "installer/game_mgr.h"
#include "engine/android/android_bridge.h"
#include "engine/audio/audio_device.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/loop/clock.h"
#include "engine/loop/frame_loop.h"
#include "engine/loop/stop_signals.h"
#include "engine/process/child_process.h"
#include "engine/scene/scene.h"
#include "engine/window/window.h"
#include "sim/device/simulated_device.h"

namespace skyloft::cli {

namespace {

ScriptServices MakeScriptServices(engine::Window* window, std::weak_ptr<sim::SimulatedDevice> device) {
  ScriptServices services;
  services.screenshot = [window](const std::string& path) {
    const std::string folder = engine::fs::DirectoryName(path);
    if (!folder.empty()) engine::fs::CreateDirectories(folder);
    return window->StartScreenshot(path);
  };
  services.back = [device] {
    auto d = device.lock();
    if (!d || !d->ReturnFromMainApp()) throw std::runtime_error("the user is not in the main app");
  };
  return services;
}

struct RunOptions {
  std::string script;
  std::string screenshot;  // the last frame, saved when the run ends
};

int RunMain(const ParsedCommand& args) {
  // What the run starts ends in order on every way out of it, also when it
  // fails half way.
  startup::RunEnd end;
  if (!args.Arguments().empty()) {
    throw UsageError("unexpected argument \"" + args.Arguments().front() + "\" (run takes options only)");
  }
  LaunchOptions options = ReadLaunchOptions(args);
  const RunOptions runOptions{args.Get("script", ""), args.Get("screenshot", "")};
  // A bad script is reported before anything starts, every bad line of it.
  std::vector<ScriptAction> actions;
  if (!runOptions.script.empty()) {
    try {
      actions = LoadScript(runOptions.script);
    } catch (const BadScript& e) {
      for (const auto& problem : e.Problems()) {
        std::fprintf(stderr, "skyloft-installer run: script %s: %s\n", runOptions.script.c_str(), problem.c_str());
      }
      return kExitFailed;
    }
  }
  // Without its assets the app would show nothing: said before any window.
  try {
    CheckAssetsDir(options.assetsDir);
  } catch (const std::runtime_error& e) {
    if (args.Has("assets")) throw;
    throw std::runtime_error(std::string(e.what()) +
                             " (the program looks for its data in ../share/skyloft-installer beside its own folder, "
                             "or in the build folder it runs from; --assets DIR names another)");
  }
  PrepareDataDir(options.dataDir);
  ApplyLaunchOptions(options);
  // The headset's host activity: the simulated device, kept in its folder,
  // or the real headset over adb (its plain errors end the run here).
  std::shared_ptr<sim::SimulatedDevice> device;
  // SIGINT and SIGTERM end the run as the system closes an app, from here
  // on: a signal during a start that hangs ends the programs the app runs
  // at once, and then the app.
  engine::CatchStopSignals();
  engine::OnStopSignal(&engine::process::EndRunningChildren);
  if (options.adb) {
    std::shared_ptr<adb::AdbHeadset> headset;
    try {
      headset = ConnectHeadset(options);
    } catch (const std::exception&) {
      if (int status = engine::TakeStopSignalStatus()) return status;
      throw;
    }
    if (int status = engine::TakeStopSignalStatus()) return status;
    engine::android::Player::SetCurrentActivity(headset);
  } else {
    device = sim::SimulatedDevice::Open(DeviceDir(options));
    engine::android::Player::SetCurrentActivity(device);
  }

  auto& loop = engine::FrameLoop::Main();
  loop.SetClock(std::make_shared<engine::RealClock>());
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
  // The simulated headset's hand-offs have nothing of their own to show:
  // the window says over the canvas what the headset would do.
  if (device) {
    engine::Window* shown = window.get();
    device->onNotice = [shown](const std::string& text) {
      engine::Console::Info("device: " + text);
      shown->ShowNotice(text);
    };
  }
  std::unique_ptr<ScriptPlayer> player;
  const std::string& scriptFile = runOptions.script;
  if (!scriptFile.empty()) {
    player = std::make_unique<ScriptPlayer>(std::move(actions), MakeScriptServices(window.get(), device));
  }
  EntryPoint::RegisterStartupScene();
  engine::Scene::Current().Load(EntryPoint::kSceneName);

  // The engine reports its own start (after the first frame, once the app's
  // log file listens) and its end. A script that ends headless ends the run.
  bool reported = false;
  bool toldScriptEnd = false;
  const bool headless = !seen;
  int hook = loop.AddHook(engine::FramePhase::EndOfFrame, [&] {
    if (!reported) {
      reported = true;
      engine::Console::Info("engine: frame loop running at " + std::to_string(static_cast<int>(loop.FrameRate())) +
                            " frames per second");
    }
    if (player && (player->Failed() || (player->Finished() && headless))) loop.Quit();
    if (player && player->Finished() && !headless && !toldScriptEnd) {
      toldScriptEnd = true;
      engine::Console::Info("engine: the script " + scriptFile + " is played; the window stays until it is closed");
    }
  });
  if (headless) {
    const std::string reason = !window->IsHeadless() ? "nothing shows in a " + described
                               : options.headless ? "--headless given"
                                                  : why;
    engine::Console::Info("engine: running headless (" + reason + ")");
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
  if (device) device->onNotice = nullptr;
  const int systemEnd = loop.SystemEndStatus();
  engine::Console::Info("engine: frame loop stopped after " + std::to_string(ran) + " frames" +
                        (systemEnd          ? " (ended by the system, status " + std::to_string(systemEnd) + ")"
                         : loop.QuitRequested() ? " (the app quit)"
                                                : ""));
  // What the run made goes now, in order, not in whatever order the
  // process tears its statics down.
  startup::EndRun();
  if (systemEnd) return systemEnd;
  if (player && player->Failed()) {
    std::fprintf(stderr, "skyloft-installer run: script %s stopped at %s\n", scriptFile.c_str(),
                 player->Failure().c_str());
    return kExitFailed;
  }
  return kExitDone;
}

Registration reg({RunSpec(), RunMain});

}  // namespace
}  // namespace skyloft::cli
