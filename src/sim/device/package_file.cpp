#include "sim/device/package_file.h"

#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/io/file_system.h"
#include "engine/io/zip_archive.h"

namespace skyloft::sim {

// Needs two or more segments parted by dots, each starting with a letter. "com.a_1" passes; "com"
// has one segment, "com..a" has a dot where a letter is due, and "com." ends while still waiting
// for one.
bool IsValidPackageId(const std::string& id) {
  int segments = 0;
  bool atSegmentStart = true;
  for (char c : id) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (atSegmentStart) {
      if (!letter) return false;
      atSegmentStart = false;
      ++segments;
    } else if (c == '.') {
      atSegmentStart = true;
    } else if (!letter && !digit && c != '_') {
      return false;
    }
  }
  return !atSegmentStart && segments >= 2;
}

// The reasons name the file by its name alone, after what is wrong with it:
// the row that shows them is narrow, and the folder is the installer's own.
PackageReadResult ReadPackageFile(const std::string& path) {
  PackageReadResult r;
  const std::string name = std::filesystem::path(path).filename().string();
  if (!engine::fs::FileExists(path)) {
    r.problem = "no file " + name;
    return r;
  }
  std::optional<std::string> text;
  try {
    engine::ZipArchive zip(path);
    text = zip.ReadText("package.json");
  } catch (const engine::ZipOpenError& e) {
    std::string cause = e.cause;
    if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    r.problem = cause + ": " + name + " is not a package file";
    return r;
  } catch (const std::exception& e) {
    r.problem = "unreadable package file " + name + ": " + e.what();
    return r;
  }
  if (!text) {
    r.problem = "no package.json at the root of " + name;
    return r;
  }
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    r.problem = "package.json is not a JSON object in " + name;
    return r;
  }
  auto pkg = doc.find("package");
  if (pkg == doc.end() || !pkg->is_string() || !IsValidPackageId(pkg->get<std::string>())) {
    r.problem = "no valid \"package\" name in the package.json of " + name;
    return r;
  }
  PackageManifest m;
  m.packageId = pkg->get<std::string>();
  if (auto v = doc.find("versionName"); v != doc.end() && !v->is_null()) {
    if (!v->is_string()) {
      r.problem = "\"versionName\" is not a text in the package.json of " + name;
      return r;
    }
    m.versionName = v->get<std::string>();
  }
  r.manifest = std::move(m);
  return r;
}

}  // namespace skyloft::sim
