// `devices`: the headsets connected over adb, one line each: serial, model,
// whether the main app is installed, and the installer's version on it.
#include <cstdio>
#include <future>

#include "adb/adb_runner.h"
#include "adb/connected_headsets.h"
#include "adb/headset_snapshot.h"
#include "cli/command.h"
#include "cli/headset_connection.h"
#include "cli/launch_options.h"

namespace skyloft::cli {

namespace {

struct HeadsetLine {
  adb::ConnectedHeadset headset;
  std::string mainApp = "-";
  std::string installer = "-";
};

std::vector<HeadsetLine> Describe(const std::string& adbPath, const adb::AdbSettings& settings) {
  std::vector<HeadsetLine> lines;
  for (auto& h : adb::ListHeadsets(adbPath, settings.querySeconds)) {
    HeadsetLine line{h};
    if (h.state == "device") {
      adb::AdbRunner runner(adbPath, h.serial);
      adb::AdbResult path = runner.Shell({"pm", "path", settings.mainApp}, settings.querySeconds);
      line.mainApp = path.headsetGone ? "?" : adb::PathFound(path) ? "installed" : "not installed";
      adb::AdbResult dump = runner.Shell({"dumpsys", "package", settings.installerApp}, settings.querySeconds);
      auto version = dump.ok ? adb::ParseVersionName(dump.out) : std::nullopt;
      line.installer = dump.headsetGone ? "?" : version.value_or("not installed");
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
  for (const auto& l : lines) {
    std::printf("%-20s %-16s %-13s %-14s %s\n", l.headset.serial.c_str(),
                l.headset.model.empty() ? "-" : l.headset.model.c_str(), l.headset.state.c_str(), l.mainApp.c_str(),
                l.installer.c_str());
  }
  return 0;
}

CommandSpec DevicesSpec() {
  CommandSpec spec{.name = "devices",
                   .summary = "list the headsets connected over adb: serial, model, state, whether the main app is "
                              "installed, the installer's version on it"};
  spec.options = AdbOptionSpecs({"main-app", "installer-app", "adb-program"});
  for (auto& o : spec.options) o.section.clear();
  spec.options[0].help = "the main app's id to look for (default com.corvel.skyloft)";
  spec.options[1].help = "the installer's own id, whose version is shown (default com.corvel.skyloft.installer)";
  return spec;
}

Registration reg({DevicesSpec(), DevicesMain});

}  // namespace
}  // namespace skyloft::cli
