// `fleet`: every connected headset (or the ones named) brought up to its
// catalogue from one desktop: each package file downloaded once into a
// cache, installs on all headsets at once, a live table on a terminal (one
// line per event elsewhere), a summary and a log file per run.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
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

struct FleetOptions {
  std::vector<std::string> serials;
  std::set<int32_t> only;
  std::string cacheDir;
  int jobs = fleet::FleetSettings::kDefaultJobs;
  bool offline = false;
  bool serverGiven = false;
  double reconnectSeconds = fleet::FleetSettings::kDefaultReconnectSeconds;
};

// Takes the fleet's own options out of `args`; the rest is the launcher's.
FleetOptions TakeFleetOptions(std::vector<std::string>& args) {
  FleetOptions o;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--serial") {
      std::string s = value();
      if (s.empty() || s[0] == '-') throw UsageError("--serial needs a headset's serial, not \"" + s + "\"");
      o.serials.push_back(s);
    } else if (a == "--only") {
      std::istringstream ids(value());
      for (std::string id; std::getline(ids, id, ',');) {
        char* end = nullptr;
        long long n = std::strtoll(id.c_str(), &end, 10);
        if (id.empty() || *end != '\0' || n < INT32_MIN || n > INT32_MAX) {
          throw UsageError("--only needs catalogue ids separated by commas (like 12,15), not \"" + id + "\"");
        }
        o.only.insert(static_cast<int32_t>(n));
      }
    } else if (a == "--cache") {
      o.cacheDir = value();
      if (o.cacheDir.empty()) throw UsageError("--cache needs a folder");
    } else if (a == "--jobs") {
      std::string v = value();
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < 1 || n > 64) throw UsageError("--jobs needs a number from 1 to 64, not \"" + v + "\"");
      o.jobs = static_cast<int>(n);
    } else if (a == "--reconnect-seconds") {
      std::string v = value();
      char* end = nullptr;
      double n = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(n >= 0) || n > 3600) {
        throw UsageError("--reconnect-seconds needs a number of seconds from 0 to 3600, not \"" + v + "\"");
      }
      o.reconnectSeconds = n;
    } else if (a == "--offline") {
      o.offline = true;
    } else {
      if (a == "--server") o.serverGiven = true;
      if (a == "--adb" || a == "--device" || a == "--frames" || a == "--headless" || a == "--script" ||
          a == "--screenshot" || a == "--assets") {
        throw UsageError(a + " is not an option of fleet");
      }
      rest.push_back(a);
    }
  }
  args = std::move(rest);
  return o;
}

int FleetMain(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  FleetOptions fo = TakeFleetOptions(args);
  LaunchOptions options = ParseLaunchOptions(args);
  if (!options.rest.empty()) {
    const std::string& a = options.rest.front();
    throw UsageError(!a.empty() && a[0] == '-' ? "unknown option " + a : "unexpected argument \"" + a + "\"");
  }
  if (!fo.serverGiven && !fo.offline) throw UsageError("needs --server URL (or --offline, with the files in the cache)");

  fleet::FleetSettings settings;
  settings.adb = AdbSettingsFrom(options);
  settings.serials = fo.serials;
  settings.only = fo.only;
  settings.jobs = fo.jobs;
  settings.offline = fo.offline;
  settings.reconnectSeconds = fo.reconnectSeconds;
  settings.cacheDir = fo.cacheDir.empty() ? DefaultCacheDir() : fo.cacheDir;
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

Registration reg({"fleet",
                  "fleet --server URL [--serial S]... [--only ID,...] [--catalogue FILE] [--cache DIR] [--jobs N] "
                  "[--offline] [--reconnect-seconds S] [--data DIR] [--timeout SECONDS] [--main-app ID] [--install-timeout SECONDS]",
                  "bring every connected headset (or the ones named) up to its catalogue: each package downloaded "
                  "once, installed on all headsets at once",
                  FleetMain,
                  "options:\n"
                  "  --server URL       the content server's base address (the packages are in its\n"
                  "                     /packages/environmentapks/ folder)\n"
                  "  --serial S         a headset to serve (again for each); a HOST:PORT is connected over\n"
                  "                     Wi-Fi first. Default: every headset adb lists\n"
                  "  --only ID,...      only these catalogue ids\n"
                  "  --catalogue FILE   one catalogue for all headsets instead of each headset's own\n"
                  "  --cache DIR        where package files are kept between runs\n"
                  "                     (default $XDG_CACHE_HOME/skyloft-installer/packages)\n"
                  "  --jobs N           downloads at a time (default 2)\n"
                  "  --offline          use the complete files of the cache; ask the server nothing\n"
                  "  --reconnect-seconds S  how long a headset that dropped is tried again (default 30)\n"
                  "  --data DIR         the data folder; the run's log goes to DATA/fleet/\n"
                  "  --timeout SECONDS  a web request fails after this long without a byte (default 30)\n"
                  "  --main-app ID      the main app's id, whose catalogue is read (default com.corvel.skyloft)\n"
                  "  --install-timeout SECONDS  the time limit of one install (default 600)\n"
                  "\n"
                  "What each headset gets: the packages of its catalogue that are not installed on it. Each\n"
                  "file is downloaded once for all (a cached file is used once the server confirms it is the\n"
                  "same); installs run on all headsets at once, one at a time on each. On a terminal a table\n"
                  "shows each headset's progress; elsewhere one line per event. A headset that drops is tried\n"
                  "again (over Wi-Fi connected again) for 30 s (--reconnect-seconds); after that its remaining\n"
                  "packages fail with \"the headset is gone\". Headsets that are unauthorized or offline count\n"
                  "as not done.\n"
                  "Ctrl-C stops the downloads at once and lets the installs under way finish; a second Ctrl-C\n"
                  "ends them too (status 130). Running the same command again goes on where it stopped.\n"
                  "Status 0: every package reached every headset; 1: some did not.\n"
                  "adb is found on the PATH; $SKYLOFT_ADB names another adb program.\n"});

}  // namespace
}  // namespace skyloft::cli
