// The launcher's options: what the device gives an app (its folders, the
// content server setting). The app itself reads no command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

namespace skyloft::cli {

struct LaunchOptions {
  bool headless = false;
  std::string dataDir;    // persistent data folder
  std::string assetsDir;  // streaming assets folder
  std::string server;     // content server base address
  std::string deviceDir;  // the simulated device's folder; empty: device/ in the data folder
  int64_t frames = 0;     // 0: until the app quits
  // The real headset over adb instead of the simulated device.
  bool adb = false;
  std::string adbProgram = "adb";          // a name on PATH or a path
  std::string serial;                      // --serial: one of several headsets
  std::string mainApp = "com.corvel.skyloft";
  std::string installerApp = "com.corvel.skyloft.installer";
  std::optional<std::string> storeApp;     // unset: the store query answers false
  std::optional<std::string> storeIntent;  // unset: turning to the store does nothing
  std::optional<std::string> envListIntent;
  std::optional<std::string> catalogueFile;  // a local catalogue instead of the headset's
  double installSeconds = 600;             // time limit of one install on the headset
  // Seconds a web request may wait for the connection or for its next byte;
  // 0: no limit.
  double timeout = 30;
};

// The options of starting the app: --headless, --data, --assets, --server,
// --device, --frames, --timeout.
std::vector<OptionSpec> LaunchOptionSpecs();

// The options of the headset over adb, shared through the config file's
// [adb] group. `names` picks some of them (without dashes); empty: all.
std::vector<OptionSpec> AdbOptionSpecs(const std::vector<std::string>& names = {});

// The --timeout option, for the commands that make web requests.
OptionSpec TimeoutOptionSpec();

// The launch options out of a parsed command (the defaults where unset);
// throws UsageError on values that do not go together. `serialNeedsAdb`:
// a --serial on the command line without --adb is a mistake (a command that
// always works on headsets over adb says false).
LaunchOptions ReadLaunchOptions(const ParsedCommand& args, bool serialNeedsAdb = true);

// The value of --timeout: seconds, a fraction allowed, 0 for no limit.
// Throws UsageError otherwise.
double ParseTimeout(const std::string& value);

// $XDG_DATA_HOME/skyloft-installer, or ~/.local/share/skyloft-installer.
std::string DefaultDataDir();

// Creates the data folder when missing and checks that it can be written;
// throws with a clear message when it cannot.
void PrepareDataDir(const std::string& dir);

// The simulated device's folder: --device, or device/ in the data folder.
std::string DeviceDir(const LaunchOptions& options);

// Sets the engine's folders and settings from the options.
void ApplyLaunchOptions(const LaunchOptions& options);

}  // namespace skyloft::cli
