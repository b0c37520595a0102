/*
 * Reads the headset's state through a series of blocking adb calls and gathers it in one
 * HeadsetSnapshot. ReadSnapshot runs the queries one after another and passes their text to the
 * small parsers here. A lost headset ends the reading with an emptied snapshot, while other
 * failures leave just their own field at its default.
 */
#include "adb/headset_snapshot.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "adb/android_package_name.h"
#include "engine/io/file_system.h"

namespace skyloft::adb {

namespace {

std::string TrimLine(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  size_t start = line.find_first_not_of(" \t");
  return start == std::string::npos ? "" : line.substr(start);
}

// Empty text is none without a problem noted; text that is not JSON is none with one. accept()
// checks the syntax without throwing, and the text itself is passed on unparsed.
std::optional<std::string> JsonOrNone(std::string text, std::vector<std::string>& problems, const std::string& from) {
  if (text.empty()) return std::nullopt;
  if (!nlohmann::json::accept(text)) {
    problems.push_back("the catalogue " + from + " is not JSON and counts as none");
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::vector<std::string> ParsePackageList(const std::string& text) {
  std::vector<std::string> ids;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = TrimLine(line);
    if (line.rfind("package:", 0) != 0) continue;
    std::string id = line.substr(8);
    if (!id.empty()) ids.push_back(std::move(id));
  }
  return ids;
}

// Takes the first line that has a value after "versionName=", which is 12 characters long: "
// versionName=1.4" gives "1.4". An empty value is passed over and the search goes on.
std::optional<std::string> ParseVersionName(const std::string& dumpsys) {
  std::istringstream lines(dumpsys);
  std::string line;
  while (std::getline(lines, line)) {
    line = TrimLine(line);
    if (line.rfind("versionName=", 0) == 0) {
      std::string version = line.substr(12);
      if (!version.empty()) return version;
    }
  }
  return std::nullopt;
}

bool PathFound(const AdbResult& result) {
  return result.ok && result.out.find("package:") != std::string::npos;
}

// The app ids and the catalogue path must pass the runner's checks, otherwise its
// std::invalid_argument leaves this function.
HeadsetSnapshot ReadSnapshot(const AdbRunner& adb, const AdbSettings& settings) {
  HeadsetSnapshot s;
  const double limit = settings.querySeconds;
  // Stops at the first answer that says the headset is gone: the rest would
  // only say so again.
  auto gone = [&](const AdbResult& r) {
    if (r.headsetGone) {
      // Drops what earlier queries filled in, so a snapshot marked gone never carries half a
      // reading.
      s = HeadsetSnapshot{};
      s.gone = true;
      s.problems.push_back(r.problem);
      return true;
    }
    if (!r.ok) s.problems.push_back(r.problem);
    return false;
  };

  AdbResult list = adb.Shell({"pm", "list", "packages"}, limit);
  if (gone(list)) return s;
  if (list.ok) s.installed = ParsePackageList(list.out);

  AdbResult main = adb.Shell({"pm", "path", settings.mainApp}, limit);
  // headsetGone is tested before gone() so that an ordinary failure, such as pm path finding no
  // package, adds no problem line and simply leaves the flag false.
  if (main.headsetGone && gone(main)) return s;
  s.mainApp = PathFound(main);

  if (settings.storeApp) {
    AdbResult store = adb.Shell({"pm", "path", *settings.storeApp}, limit);
    if (store.headsetGone && gone(store)) return s;
    s.storeApp = PathFound(store);
  }

  // A local catalogue replaces the headset's completely: if that file is missing, the headset's is
  // not tried and the catalogue stays none.
  if (settings.localCatalogue) {
    if (engine::fs::FileExists(*settings.localCatalogue)) {
      s.catalogue = JsonOrNone(engine::fs::ReadAllText(*settings.localCatalogue), s.problems, *settings.localCatalogue);
    }
  } else if (!settings.cataloguePath.empty()) {
    AdbResult cat = adb.ReadFile(settings.cataloguePath, limit);
    if (cat.headsetGone && gone(cat)) return s;
    // A missing file is no catalogue, not an error.
    if (cat.ok) s.catalogue = JsonOrNone(std::move(cat.out), s.problems, "on the headset");
  }

  AdbResult dump = adb.Shell({"dumpsys", "package", settings.installerApp}, limit);
  if (dump.headsetGone && gone(dump)) return s;
  if (dump.ok) s.installerVersion = ParseVersionName(dump.out);
  return s;
}

}  // namespace skyloft::adb
