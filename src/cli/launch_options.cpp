/*
 * Turns the words after a command into one LaunchOptions value, then applies it to the engine.
 * ParseLaunchOptions reads the words, leaves unknown ones in rest, and fills empty folders and
 * server with defaults once all words are read. The run command then calls PrepareDataDir before
 * ApplyLaunchOptions, which writes process-wide engine settings. Bad words raise UsageError; an
 * unusable folder or environment raises std::runtime_error, so main can answer the two
 * differently.
 */
#include "cli/launch_options.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "adb/android_package_name.h"
#include "cli/command.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/net/web_request.h"

namespace skyloft::cli {

namespace {
// Moves the caller's index onto the value, so the loop's own ++i then steps past it. The next word
// is taken whatever it looks like: "--data --adb" gives a folder named "--adb".
std::string Value(const std::vector<std::string>& args, size_t& i) {
  if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
  return args[++i];
}
}  // namespace

LaunchOptions ParseLaunchOptions(const std::vector<std::string>& args) {
  LaunchOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--data") {
      o.dataDir = Value(args, i);
    } else if (a == "--assets") {
      o.assetsDir = Value(args, i);
    } else if (a == "--server") {
      o.server = Value(args, i);
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. It is case-sensitive and also refuses an empty value.
      if (o.server.rfind("http://", 0) != 0 && o.server.rfind("https://", 0) != 0) {
        throw UsageError("--server must be an http:// or https:// address, not \"" + o.server + "\"");
      }
    } else if (a == "--device") {
      o.deviceDir = Value(args, i);
      if (o.deviceDir.empty()) throw UsageError("--device needs a folder");
    } else if (a == "--adb") {
      o.adb = true;
    } else if (a == "--serial") {
      o.serial = Value(args, i);
      if (o.serial.empty()) throw UsageError("--serial needs a headset's serial");
    } else if (a == "--main-app" || a == "--installer-app" || a == "--store-app" || a == "--store-intent" ||
               a == "--env-list-intent") {
      std::string v = Value(args, i);
      if (!adb::IsPlainAndroidName(v)) throw UsageError(a + " needs a plain Android name (like com.example.app), not \"" + v + "\"");
      if (a == "--main-app") o.mainApp = v;
      else if (a == "--installer-app") o.installerApp = v;
      else if (a == "--store-app") o.storeApp = v;
      else if (a == "--store-intent") o.storeIntent = v;
      else o.envListIntent = v;
    } else if (a == "--catalogue") {
      o.catalogueFile = Value(args, i);
      if (o.catalogueFile->empty()) throw UsageError("--catalogue needs a file");
    } else if (a == "--install-timeout") {
      std::string v = Value(args, i);
      char* end = nullptr;
      double n = std::strtod(v.c_str(), &end);
      // An empty value needs its own test because strtod leaves end on the terminator there too.
      // "10s" stops at the s and is refused, and !(n > 0) also catches NaN, which fails every
      // comparison.
      if (v.empty() || *end != '\0' || !(n > 0)) throw UsageError("--install-timeout needs a number of seconds, not \"" + v + "\"");
      o.installSeconds = n;
    } else if (a == "--frames") {
      std::string v = Value(args, i);
      char* end = nullptr;
      long long n = std::strtoll(v.c_str(), &end, 10);
      // Zero is refused although it is the field's default; running without a limit means leaving
      // the option out.
      if (v.empty() || *end != '\0' || n <= 0) throw UsageError("--frames needs a positive number, not \"" + v + "\"");
      o.frames = n;
    } else if (a == "--timeout") {
      o.timeout = ParseTimeout(Value(args, i));
    } else {
      // An unknown option and its value are kept as separate words in their order, so "--script
      // a.txt" leaves two entries for ParseRunOptions to pair.
      o.rest.push_back(a);
    }
  }
  // Combinations are checked after the loop so that the order of the options does not matter.
  if (o.adb && !o.deviceDir.empty()) throw UsageError("--adb and --device exclude each other: one headset, real or simulated");
  if (!o.adb && !o.serial.empty()) throw UsageError("--serial chooses a headset for --adb");
  // DefaultDataDir can throw, so it is asked only when no folder was given.
  if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
  if (o.assetsDir.empty()) o.assetsDir = SKYLOFT_DEFAULT_ASSETS;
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
