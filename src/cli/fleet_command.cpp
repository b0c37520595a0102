// `fleet`: every connected headset (or the ones named) brought up to its
// catalogue from one desktop: each package file downloaded once into a
// cache, installs on all headsets at once, a live table on a terminal (one
// line per event elsewhere), a summary and a log file per run.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adb/connected_headsets.h"
#include "adb/wireless_connection.h"
#include "cli/command.h"
#include "cli/terminal_width.h"
#include "cli/handed_over_commands.h"
#include "cli/headset_settings.h"
#include "cli/launch_options.h"
#include "core/string_dic.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/loop/clock.h"
#include "engine/loop/frame_loop.h"
#include "fleet/fleet_log.h"
#include "fleet/fleet_run.h"
#include "fleet/fleet_view.h"

namespace skyloft::cli {

namespace {

std::atomic<int> interrupts{0};

void OnInterrupt(int) {
  // The first two are the run's to handle (stop the downloads, then the
  // installs); a third ends at once.
  if (interrupts.fetch_add(1) >= 2) ::_exit(kExitInterrupted);
}

std::string DefaultCacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/skyloft-installer/packages";
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw std::runtime_error("neither XDG_CACHE_HOME nor HOME is set; give a cache folder with --cache");
  return std::string(home) + "/.cache/skyloft-installer/packages";
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream words(text);
  for (std::string w; std::getline(words, w, ',');) {
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

int FleetMain(const ParsedCommand& args) {
  if (!args.Arguments().empty()) {
    throw UsageError("unexpected argument \"" + args.Arguments().front() + "\" (fleet takes options only)");
  }
  const bool offline = args.Flag("offline");
  if (!args.Has("server") && !offline) throw UsageError("needs --server URL (or --offline, with the files in the cache)");
  LaunchOptions options = ReadLaunchOptions(args, false);
  fleet::FleetSettings settings;
  settings.adb = AdbSettingsFrom(options);
  // Each headset is one of several: --serial names those to serve.
  settings.adb.serial.clear();
  if (auto serials = args.Get("serial")) settings.serials = Split(*serials);
  if (auto only = args.Get("only")) settings.only = ParseCatalogueIds(*only);
  if (auto jobs = args.Get("jobs")) settings.jobs = std::stoi(*jobs);
  settings.offline = offline;
  if (auto seconds = args.Get("reconnect-seconds")) settings.reconnectSeconds = std::stod(*seconds);
  settings.cacheDir = args.Get("cache", "");
  if (settings.cacheDir.empty()) settings.cacheDir = DefaultCacheDir();
  if (settings.adb.localCatalogue && !engine::fs::FileExists(*settings.adb.localCatalogue)) {
    throw std::runtime_error("--catalogue " + *settings.adb.localCatalogue + ": no such file");
  }
  PrepareDataDir(options.dataDir);
  ApplyLaunchOptions(options);
  settings.packageFolder = StringDic::Get(1).value_or("");
  settings.logDir = options.dataDir + "/fleet";

  // The run prints what matters itself; the engine's own messages go to the
  // run's log file.
  engine::Console::SetEcho(false);
  fleet::FleetLog log(settings.logDir);
  const int consoleListener = engine::Console::AddListener(
      [&log](const std::string& text, const std::string&, engine::LogType type) {
        if (type != engine::LogType::Log) log.Line("engine: " + text);
      });
  const bool live = ::isatty(STDOUT_FILENO) == 1 && std::getenv("TERM") && std::string(std::getenv("TERM")) != "dumb";
  fleet::FleetView view(stdout, live);
  fleet::FleetRun run(settings, [&](const std::string& line) {
    log.Line(line);
    view.Event(line);
  });
  log.Line("fleet run: cache " + settings.cacheDir + ", " + std::to_string(settings.jobs) + " downloads at a time" +
           (settings.offline ? ", offline" : ", server " + settings.packageFolder));

  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);

  auto& loop = engine::FrameLoop::Main();
  loop.SetClock(std::make_shared<engine::RealClock>());
  // Nothing is drawn but text: a slower loop is plenty and spares the CPU
  // for adb.
  loop.SetFrameRate(30);
  try {
    run.Start();
  } catch (...) {
    engine::Console::RemoveListener(consoleListener);
    throw;
  }
  int hook = loop.AddHook(engine::FramePhase::Late, [&] {
    while (run.Interrupts() < interrupts.load()) run.Interrupt();
    view.Tick(run, TerminalColumns(STDOUT_FILENO));
    if (run.Finished()) loop.Quit();
  });
  loop.Run();
  loop.RemoveHook(hook);
  const auto summary = fleet::SummaryLines(run);
  view.Finish(run, TerminalColumns(STDOUT_FILENO), summary);
  for (const auto& l : summary) log.Line(l);
  std::printf("log: %s\n", log.Path().c_str());
  engine::Console::RemoveListener(consoleListener);
  return run.ExitStatus();
}

Registration reg({FleetSpec(), FleetMain});

}  // namespace
}  // namespace skyloft::cli
