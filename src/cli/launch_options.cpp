#include "cli/launch_options.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "adb/adb_settings.h"
#include "cli/program_data.h"
#include "adb/android_package_name.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/net/web_request.h"

namespace skyloft::cli {

namespace {

constexpr const char* kAdbSection = "on a headset connected over USB";

double PositiveSeconds(const std::string& option, const std::string& v) {
  char* end = nullptr;
  double n = std::strtod(v.c_str(), &end);
  if (v.empty() || *end != '\0' || !(n > 0)) throw UsageError(option + " needs a number of seconds, not \"" + v + "\"");
  return n;
}

int64_t PositiveCount(const std::string& option, const std::string& v) {
  char* end = nullptr;
  long long n = std::strtoll(v.c_str(), &end, 10);
  if (v.empty() || *end != '\0' || n <= 0) throw UsageError(option + " needs a positive number, not \"" + v + "\"");
  return n;
}

OptionSpec AndroidName(const std::string& name, const std::string& valueName, const std::string& help) {
  OptionSpec o{.name = name, .kind = ValueKind::Text, .valueName = valueName, .help = help, .section = kAdbSection,
               .sharedGroup = "adb"};
  o.check = [name](const std::string& v) {
    if (!adb::IsPlainAndroidName(v)) {
      throw UsageError("--" + name + " needs a plain Android name (like com.example.app), not \"" + v + "\"");
    }
  };
  return o;
}

}  // namespace

OptionSpec TimeoutOptionSpec() {
  OptionSpec o{.name = "timeout",
               .kind = ValueKind::Number,
               .valueName = "SECONDS",
               .help = "a web request fails when connecting, or any stretch without a byte received, takes longer "
                       "(default 30; 0: no limit)"};
  o.check = [](const std::string& v) { ParseTimeout(v); };
  return o;
}

std::vector<OptionSpec> LaunchOptionSpecs() {
  std::vector<OptionSpec> options;
  options.push_back({.name = "headless", .help = "run without a window (also the case where no display exists)"});
  options.push_back({.name = "data",
                     .kind = ValueKind::Folder,
                     .valueName = "DIR",
                     .help = "the persistent data folder: logs, stored files, settings, downloads (default "
                             "$XDG_DATA_HOME/skyloft-installer or ~/.local/share/skyloft-installer)"});
  options.push_back({.name = "assets",
                     .kind = ValueKind::Folder,
                     .valueName = "DIR",
                     .help = "the streaming assets folder (default: the assets installed with the program)"});
  OptionSpec server{.name = "server",
                    .kind = ValueKind::Url,
                    .valueName = "URL",
                    .help = "the content server's base address, http:// or https://, no trailing / (default "
                            "https://content.skyloft.example)"};
  server.check = [](const std::string& v) {
    if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
      throw UsageError("--server must be an http:// or https:// address, not \"" + v + "\"");
    }
  };
  options.push_back(server);
  options.push_back({.name = "device",
                     .kind = ValueKind::Folder,
                     .valueName = "DIR",
                     .help = "the simulated headset's folder, made with defaults when missing (default DATA/device)",
                     .excludes = {"adb"}});
  OptionSpec frames{.name = "frames",
                    .kind = ValueKind::Number,
                    .valueName = "N",
                    .help = "end after N frames as the system closes an app: nothing saved, nothing deleted"};
  frames.check = [](const std::string& v) { PositiveCount("--frames", v); };
  options.push_back(frames);
  options.push_back(TimeoutOptionSpec());
  return options;
}

std::vector<OptionSpec> AdbOptionSpecs(const std::vector<std::string>& names) {
  std::vector<OptionSpec> all;
  all.push_back({.name = "adb",
                 .help = "talk to the headset through adb instead of the simulated headset; not with --device",
                 .section = kAdbSection,
                 .excludes = {"device"}});
  all.push_back({.name = "adb-program",
                 .kind = ValueKind::File,
                 .valueName = "PROGRAM",
                 .help = "the adb program: a name on the PATH or a path (default adb)",
                 .section = kAdbSection,
                 .sharedGroup = "adb",
                 .environment = "SKYLOFT_ADB"});
  OptionSpec serial{.name = "serial",
                    .kind = ValueKind::Text,
                    .valueName = "S",
                    .help = "which of several connected headsets",
                    .section = kAdbSection,
                    .sharedGroup = "adb"};
  serial.check = [](const std::string& v) {
    if (v.empty()) throw UsageError("--serial needs a headset's serial");
  };
  all.push_back(serial);
  all.push_back(AndroidName("main-app", "ID", "the main app's id (default com.corvel.skyloft)"));
  all.push_back(AndroidName("installer-app", "ID", "the installer's own id (default com.corvel.skyloft.installer)"));
  all.push_back(AndroidName("store-app", "ID", "the store app's id (unset: the store is not offered)"));
  all.push_back(AndroidName("store-intent", "ACTION", "the intent that opens the store (unset: a turn to it is "
                                                      "logged and does nothing)"));
  all.push_back(AndroidName("env-list-intent", "ACTION", "the intent that opens the environment list (unset: a "
                                                         "turn to it is logged and does nothing)"));
  all.push_back({.name = "catalogue",
                 .kind = ValueKind::File,
                 .valueName = "FILE",
                 .help = "read the main app's catalogue from a local file instead",
                 .section = kAdbSection,
                 .sharedGroup = "adb"});
  OptionSpec install{.name = "install-timeout",
                     .kind = ValueKind::Number,
                     .valueName = "SECONDS",
                     .help = "the time limit of one install (default 600)",
                     .section = kAdbSection,
                     .sharedGroup = "adb"};
  install.check = [](const std::string& v) { PositiveSeconds("--install-timeout", v); };
  all.push_back(install);
  if (names.empty()) return all;
  std::vector<OptionSpec> picked;
  for (const auto& name : names) {
    for (const auto& o : all) {
      if (o.name == name) picked.push_back(o);
    }
  }
  return picked;
}

LaunchOptions ReadLaunchOptions(const ParsedCommand& args, bool serialNeedsAdb) {
  LaunchOptions o;
  o.headless = args.Flag("headless");
  o.dataDir = args.Get("data", "");
  o.assetsDir = args.Get("assets", "");
  o.server = args.Get("server", "");
  o.deviceDir = args.Get("device", "");
  if (auto f = args.Get("frames")) o.frames = PositiveCount("--frames", *f);
  if (auto t = args.Get("timeout")) o.timeout = ParseTimeout(*t);
  o.adb = args.Flag("adb");
  o.adbProgram = args.Get("adb-program", "adb");
  o.serial = args.Get("serial", "");
  o.mainApp = args.Get("main-app", o.mainApp);
  o.installerApp = args.Get("installer-app", o.installerApp);
  o.storeApp = args.Get("store-app");
  o.storeIntent = args.Get("store-intent");
  o.envListIntent = args.Get("env-list-intent");
  o.catalogueFile = args.Get("catalogue");
  if (auto t = args.Get("install-timeout")) o.installSeconds = PositiveSeconds("--install-timeout", *t);
  // A serial from the config file waits for --adb; given on the command
  // line without it, it is a mistake.
  const auto* serial = args.Find("serial");
  if (serialNeedsAdb && !o.adb && serial && serial->source == cmdline::Source::CommandLine) {
    throw UsageError("--serial chooses a headset for --adb");
  }
  if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
  if (o.assetsDir.empty()) o.assetsDir = DefaultAssetsDir();
  if (o.server.empty()) o.server = engine::LaunchSettings::kDefaultContentServer;
  return o;
}

double ParseTimeout(const std::string& value) {
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  // The upper limit is 31,536,000 seconds, 365 days, which also refuses "inf".
  if (value.empty() || *end != '\0' || !(v >= 0) || v > 86400 * 365) {
    throw UsageError("--timeout needs a number of seconds (0: no limit), not \"" + value + "\"");
  }
  return v;
}

std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A variable set to an empty string counts as unset, here and for HOME.
  if (xdg && *xdg) return std::string(xdg) + "/skyloft-installer";
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set; give a data folder with --data");
  return std::string(home) + "/.local/share/skyloft-installer";
}

void PrepareDataDir(const std::string& dir) {
  if (engine::fs::FileExists(dir)) throw std::runtime_error("data folder " + dir + " is a file, not a folder");
  try {
    engine::fs::CreateDirectories(dir);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("unusable data folder: ") + e.what());
  }
  // Adding entries to a folder takes both write and search permission, and a folder that already
  // existed may lack either.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    throw std::runtime_error("unusable data folder " + dir + ": not writable");
  }
}

// Needs dataDir already filled in, as ParseLaunchOptions leaves it.
std::string DeviceDir(const LaunchOptions& o) {
  return o.deviceDir.empty() ? o.dataDir + "/device" : o.deviceDir;
}

void ApplyLaunchOptions(const LaunchOptions& o) {
  std::error_code ec;
  // Absolute paths keep their meaning if the working directory changes later. If one cannot be
  // formed, the path is used as given. Normalising works on the text alone: "/a/./b/../c" becomes
  // "/a/c".
  auto abs = std::filesystem::absolute(o.dataDir, ec);
  engine::Paths::SetPersistentDataPath(ec ? o.dataDir : abs.lexically_normal().string());
  auto assets = std::filesystem::absolute(o.assetsDir, ec);
  engine::Paths::SetStreamingAssetsPath(ec ? o.assetsDir : assets.lexically_normal().string());
  engine::LaunchSettings::SetContentServer(o.server);
  engine::WebRequest::SetDefaultIdleTimeout(o.timeout);
}

}  // namespace skyloft::cli
