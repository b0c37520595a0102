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

// Parses the options, finds adb, asks the headsets one after another about two packages and prints
// the answers as a table. Describe fills one HeadsetLine per headset on a worker thread, and
// DevicesMain waits for the whole list before printing, so no row appears early. The dashes set
// here remain for a headset that was never queried.
struct HeadsetLine {
  adb::ConnectedHeadset headset;
  std::string mainApp = "-";
  std::string installer = "-";
};

std::vector<HeadsetLine> Describe(const std::string& adbPath, const adb::AdbSettings& settings) {
  std::vector<HeadsetLine> lines;
  for (auto& h : adb::ListHeadsets(adbPath, settings.querySeconds)) {
    HeadsetLine line{h};
    // A headset in another state is still listed, but gets no shell queries.
    if (h.state == "device") {
      adb::AdbRunner runner(adbPath, h.serial);
      adb::AdbResult path = runner.Shell({"pm", "path", settings.mainApp}, settings.querySeconds);
      // headsetGone is tested first, so a headset lost between the listing and this query shows
      // "?" instead of a misleading "not installed".
      line.mainApp = path.headsetGone ? "?" : adb::PathFound(path) ? "installed" : "not installed";
      adb::AdbResult dump = runner.Shell({"dumpsys", "package", settings.installerApp}, settings.querySeconds);
      auto version = dump.ok ? adb::ParseVersionName(dump.out) : std::nullopt;
      line.installer = dump.headsetGone ? "?" : version.value_or("not installed");
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

int DevicesMain(const std::vector<std::string>& args) {
  LaunchOptions options = ParseLaunchOptions(args);
  // Arguments left over in rest end the command before adb is looked up; the message names only
  // the first.
  if (!options.rest.empty()) throw UsageError("unknown option " + options.rest.front());
  adb::AdbSettings settings = AdbSettingsFrom(options);
  const std::string adbPath = adb::LocateAdb(settings.adbProgram);
  // adb runs on a thread of its own, as everywhere in the app.
  auto lines = std::async(std::launch::async, [&] { return Describe(adbPath, settings); }).get();
  // An exception thrown in Describe comes out of get() on this thread, so an empty list here means
  // the listing returned no headsets.
  if (lines.empty()) {
    std::printf("no headset is connected (plug it in with USB debugging on and accept this computer on it)\n");
    return 0;
  }
  // The widths must match the row format below. They are minimums: "not installed" takes 13 of the
  // 14 columns, while a serial over 20 characters shifts its row instead of being cut.
  std::printf("%-20s %-16s %-13s %-14s %s\n", "SERIAL", "MODEL", "STATE", "MAIN APP", "INSTALLER");
  for (const auto& l : lines) {
    std::printf("%-20s %-16s %-13s %-14s %s\n", l.headset.serial.c_str(),
                l.headset.model.empty() ? "-" : l.headset.model.c_str(), l.headset.state.c_str(), l.mainApp.c_str(),
                l.installer.c_str());
  }
  return 0;
}

Registration reg({"devices", "devices [--main-app ID] [--installer-app ID]",
                  "list the headsets connected over adb: serial, model, state, whether the main app is installed, "
                  "the installer's version on it",
                  DevicesMain,
                  "options:\n"
                  "  --main-app ID      the main app's id to look for (default com.corvel.skyloft)\n"
                  "  --installer-app ID the installer's own id, whose version is shown\n"
                  "                     (default com.corvel.skyloft.installer)\n"
                  "adb is found on the PATH; $SKYLOFT_ADB names another adb program.\n"});

}  // namespace
}  // namespace skyloft::cli
