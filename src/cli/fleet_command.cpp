// `fleet`: every connected headset (or the ones named) brought up to its
// catalogue from one desktop: each package file downloaded once into a
// cache, installs on all headsets at once, a live table on a terminal (one
// line per event elsewhere), a summary and a log file per run.
#include <signal.h>
#include <sys/ioctl.h>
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
#include "cli/headset_connection.h"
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

int TerminalColumns() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  if (const char* c = std::getenv("COLUMNS")) {
    int n = std::atoi(c);
    if (n > 0) return n;
  }
  return 80;
}

std::string DefaultCacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/skyloft-installer/packages";
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw std::runtime_error("neither XDG_CACHE_HOME nor HOME is set; give a cache folder with --cache");
  return std::string(home) + "/.cache/skyloft-installer/packages";
}

// A list of numbers separated by commas: the catalogue ids of --only.
std::set<int32_t> ParseIds(const std::string& text) {
  std::set<int32_t> ids;
  std::istringstream words(text);
  for (std::string id; std::getline(words, id, ',');) {
    char* end = nullptr;
    long long n = std::strtoll(id.c_str(), &end, 10);
    if (id.empty() || *end != '\0' || n < INT32_MIN || n > INT32_MAX) {
      throw UsageError("--only needs catalogue ids separated by commas (like 12,15), not \"" + id + "\"");
    }
    ids.insert(static_cast<int32_t>(n));
  }
  return ids;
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
  if (auto only = args.Get("only")) settings.only = ParseIds(*only);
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
    view.Tick(run, TerminalColumns());
    if (run.Finished()) loop.Quit();
  });
  loop.Run();
  loop.RemoveHook(hook);
  const auto summary = fleet::SummaryLines(run);
  view.Finish(run, TerminalColumns(), summary);
  for (const auto& l : summary) log.Line(l);
  std::printf("log: %s\n", log.Path().c_str());
  engine::Console::RemoveListener(consoleListener);
  return run.ExitStatus();
}

CommandSpec FleetSpec() {
  CommandSpec spec{
      .name = "fleet",
      .summary = "bring every connected headset (or the ones named) up to its catalogue: each package downloaded "
                 "once, installed on all headsets at once",
      .description =
          "What each headset gets: the packages of its catalogue (read from the headset as run --adb reads it, or "
          "--catalogue FILE for all) that are not installed on it. Each file is downloaded once for all headsets "
          "into the cache, with the resumable, checked download of the app; a cached file is used once the server "
          "confirms it is the same. Installs run on all headsets at once, one at a time on each.\n\n"
          "On a terminal a table shows each headset's progress, redrawn in place; elsewhere one line per event. "
          "At the end a summary per headset; each run also writes a log file with times to DATA/fleet/.\n\n"
          "A headset that drops is tried again (over Wi-Fi connected again) for 30 seconds (--reconnect-seconds); "
          "after that its remaining packages fail with \"the headset is gone\". Headsets that are unauthorized or "
          "offline count as not done.\n\n"
          "Ctrl-C stops the downloads at once and lets the installs under way finish; a second Ctrl-C ends them "
          "too (status 130). Running the same command again goes on where it stopped: installed packages are "
          "skipped, cached files reused, nothing downloaded twice.",
      .exitStatuses = {{0, "every package reached every headset"}, {1, "some package did not reach some headset"}}};
  for (auto& o : LaunchOptionSpecs()) {
    if (o.name == "data" || o.name == "server" || o.name == "timeout") spec.options.push_back(std::move(o));
  }
  for (auto& o : AdbOptionSpecs({"adb-program", "main-app", "catalogue", "install-timeout"})) {
    if (o.name == "catalogue") o.help = "one catalogue for all headsets instead of each headset's own";
    o.section = "the headsets over adb";
    spec.options.push_back(std::move(o));
  }
  const std::string section = "the fleet";
  OptionSpec serial{.name = "serial", .kind = ValueKind::Text, .valueName = "S",
                    .help = "a headset to serve; again for each (default: every headset adb lists). A HOST:PORT is "
                            "connected over Wi-Fi first",
                    .section = section, .repeatable = true};
  serial.check = [](const std::string& v) {
    if (v.empty() || v[0] == '-' || v.find(',') != std::string::npos) {
      throw UsageError("--serial needs a headset's serial, not \"" + v + "\"");
    }
  };
  spec.options.push_back(serial);
  OptionSpec only{.name = "only", .kind = ValueKind::Text, .valueName = "ID,...",
                  .help = "only these catalogue ids", .section = section};
  only.check = [](const std::string& v) { ParseIds(v); };
  spec.options.push_back(only);
  spec.options.push_back({.name = "cache", .kind = ValueKind::Folder, .valueName = "DIR",
                          .help = "where package files are kept between runs (default "
                                  "$XDG_CACHE_HOME/skyloft-installer/packages)",
                          .section = section});
  OptionSpec jobs{.name = "jobs", .kind = ValueKind::Number, .valueName = "N",
                  .help = "downloads at a time (default 2)", .section = section};
  jobs.check = [](const std::string& v) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || n < 1 || n > 64) {
      throw UsageError("--jobs needs a number from 1 to 64, not \"" + v + "\"");
    }
  };
  spec.options.push_back(jobs);
  spec.options.push_back({.name = "offline", .help = "use the complete files of the cache; ask the server nothing",
                          .section = section});
  OptionSpec reconnect{.name = "reconnect-seconds", .kind = ValueKind::Number, .valueName = "SECONDS",
                       .help = "how long a headset that dropped is tried again (default 30)", .section = section};
  reconnect.check = [](const std::string& v) {
    char* end = nullptr;
    double n = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0' || !(n >= 0) || n > 3600) {
      throw UsageError("--reconnect-seconds needs a number of seconds from 0 to 3600, not \"" + v + "\"");
    }
  };
  spec.options.push_back(reconnect);
  return spec;
}

Registration reg({FleetSpec(), FleetMain});

}  // namespace
}  // namespace skyloft::cli
