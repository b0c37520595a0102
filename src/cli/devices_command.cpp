// `devices`: the headsets connected over adb, one line each: serial, model,
// whether the main app is installed, and the installer's version on it.
#include <cstdio>
#include <future>

#include "adb/adb_runner.h"
#include "adb/connected_headsets.h"
#include "adb/headset_snapshot.h"
#include "cli/command.h"
#include "cli/handed_over_commands.h"
#include "cli/headset_settings.h"
#include "cli/launch_options.h"
#include "engine/io/escaped_text.h"

namespace skyloft::cli {

namespace {

struct HeadsetLine {
  adb::ConnectedHeadset headset;
  std::string mainApp = "-";
  std::string installer = "-";
  // Why an answer is unknown, one line each.
  std::vector<std::string> problems;
};

std::vector<HeadsetLine> Describe(const std::string& adbPath, const adb::AdbSettings& settings) {
  std::vector<HeadsetLine> lines;
  for (auto& h : adb::ListHeadsets(adbPath, settings.querySeconds)) {
    HeadsetLine line;
    line.headset = h;
    if (h.state == "device") {
      adb::AdbRunner runner(adbPath, h.serial);
      // A query that failed or got no answer says nothing either way: the
      // answer is unknown, never "not installed".
      auto unknown = [&](const char* what, const adb::AdbResult& r) {
        line.problems.push_back(std::string(what) + ": " + r.problem);
        return std::string("unknown");
      };
      // The user waits for the listing: a headset that is silent for the
      // start-up limit does not answer, and is not asked again.
      const double limit = settings.startQuerySeconds;
      adb::AdbResult path = runner.Shell({"pm", "path", settings.mainApp}, limit);
      line.mainApp = adb::PathFound(path)     ? "installed"
                     : adb::PathMissing(path) ? "not installed"
                                              : unknown("the main app", path);
      if (path.noAnswer) {
        line.installer = "unknown";
      } else {
        adb::AdbResult dump = runner.Shell({"dumpsys", "package", settings.installerApp}, limit);
        line.installer = dump.ok ? adb::ParseVersionName(dump.out).value_or("not installed")
                                 : unknown("the installer's version", dump);
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

int DevicesMain(const ParsedCommand& args) {
  if (!args.Arguments().empty()) {
    throw UsageError("unexpected argument \"" + args.Arguments().front() + "\" (devices takes options only)");
  }
  LaunchOptions options = ReadLaunchOptions(args);
  adb::AdbSettings settings = AdbSettingsFrom(options);
  const std::string adbPath = adb::LocateAdb(settings.adbProgram);
  // adb runs on a thread of its own, as everywhere in the app.
  auto lines = std::async(std::launch::async, [&] { return Describe(adbPath, settings); }).get();
  if (lines.empty()) {
    std::printf("no headset is connected (plug it in with USB debugging on and accept this computer on it)\n");
    return 0;
  }
  std::printf("%-20s %-16s %-13s %-14s %s\n", "SERIAL", "MODEL", "STATE", "MAIN APP", "INSTALLER");
  // What adb says of a headset may be anything: shown escaped, as the log
  // shows it.
  auto shown = [](const std::string& text) { return engine::EscapeControls(text.empty() ? "-" : text); };
  for (const auto& l : lines) {
    std::printf("%-20s %-16s %-13s %-14s %s\n", shown(l.headset.serial).c_str(), shown(l.headset.model).c_str(),
                shown(l.headset.state).c_str(), l.mainApp.c_str(), shown(l.installer).c_str());
  }
  for (const auto& l : lines) {
    for (const auto& p : l.problems) std::printf("%s: %s\n", shown(l.headset.serial).c_str(), p.c_str());
  }
  return 0;
}

Registration reg({DevicesSpec(), DevicesMain});

}  // namespace
}  // namespace skyloft::cli
