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

bool PathMissing(const AdbResult& result) {
  if (result.ok) return !PathFound(result);
  return result.exitStatus == 1 && !result.tooLong && result.err.find_first_not_of(" \t\r\n") == std::string::npos;
}

HeadsetSnapshot ReadSnapshot(const AdbRunner& adb, const AdbSettings& settings, double seconds) {
  HeadsetSnapshot s;
  const double limit = seconds > 0 ? seconds : settings.querySeconds;
  // Stops at the first answer that says the headset is gone, or at the
  // first that does not come: the rest would only say so again, or wait as
  // long again. A query that ran out of time is no answer, never "nothing
  // installed".
  auto gone = [&](const AdbResult& r, const char* what) {
    if (r.headsetGone || r.noAnswer) {
      s = HeadsetSnapshot{};
      s.gone = true;
      s.noAnswer = r.noAnswer;
      s.problems.push_back(std::string(what) + ": " + r.problem);
      return true;
    }
    if (!r.ok) s.problems.push_back(std::string(what) + ": " + r.problem);
    return false;
  };

  AdbResult list = adb.Shell({"pm", "list", "packages"}, limit);
  if (gone(list, "the package list")) return s;
  if (list.ok) {
    s.installed = ParsePackageList(list.out);
  } else {
    s.installedUnknown = true;
  }

  // "pm path" fails when the package is not there: only its gone or silent
  // answers count as faults.
  auto found = [&](const std::string& id, bool& into, const char* what) {
    AdbResult r = adb.Shell({"pm", "path", id}, limit);
    if ((r.headsetGone || r.noAnswer) && gone(r, what)) return false;
    into = PathFound(r);
    return true;
  };
  if (!found(settings.mainApp, s.mainApp, "the main app")) return s;
  if (settings.storeApp && !found(*settings.storeApp, s.storeApp, "the store app")) return s;

  if (settings.localCatalogue) {
    if (engine::fs::FileExists(*settings.localCatalogue)) {
      s.catalogue = JsonOrNone(engine::fs::ReadAllText(*settings.localCatalogue), s.problems, *settings.localCatalogue);
    }
  } else if (!settings.cataloguePath.empty()) {
    AdbResult cat = adb.ReadFile(settings.cataloguePath, limit);
    if ((cat.headsetGone || cat.noAnswer) && gone(cat, "the catalogue")) return s;
    if (cat.ok) {
      s.catalogue = JsonOrNone(std::move(cat.out), s.problems, "on the headset");
    } else if (cat.tooLong) {
      // A missing file is no catalogue, not an error; one without end is.
      s.problems.push_back("the catalogue on the headset counts as none: " + cat.problem);
    }
  }

  AdbResult dump = adb.Shell({"dumpsys", "package", settings.installerApp}, limit);
  if ((dump.headsetGone || dump.noAnswer) && gone(dump, "the installer's version")) return s;
  if (dump.ok) s.installerVersion = ParseVersionName(dump.out);
  return s;
}

}  // namespace skyloft::adb
