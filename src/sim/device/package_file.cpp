/*
 * Checks the form of package ids and reads a package's identity from the package.json in its zip.
 * ReadPackageFile runs its checks in order; the first that fails sets `problem` and returns, so
 * `manifest` is filled only when all have passed.
 */
#include "sim/device/package_file.h"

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

PackageReadResult ReadPackageFile(const std::string& path) {
  PackageReadResult r;
  if (!engine::fs::FileExists(path)) {
    r.problem = "no file " + path;
    return r;
  }
  std::optional<std::string> text;
  try {
    engine::ZipArchive zip(path);
    text = zip.ReadText("package.json");
  } catch (const std::exception& e) {
    r.problem = std::string("not a package file: ") + e.what();
    return r;
  }
  if (!text) {
    r.problem = path + " has no package.json at its root";
    return r;
  }
  // With exceptions off, bad JSON comes back as a discarded value, which the next test catches.
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    r.problem = "package.json of " + path + " is not a JSON object";
    return r;
  }
  auto pkg = doc.find("package");
  if (pkg == doc.end() || !pkg->is_string() || !IsValidPackageId(pkg->get<std::string>())) {
    r.problem = "package.json of " + path + " has no valid \"package\" name";
    return r;
  }
  PackageManifest m;
  m.packageId = pkg->get<std::string>();
  if (auto v = doc.find("versionName"); v != doc.end() && !v->is_null()) {
    if (!v->is_string()) {
      r.problem = "package.json of " + path + ": \"versionName\" is not a text";
      return r;
    }
    m.versionName = v->get<std::string>();
  }
  r.manifest = std::move(m);
  return r;
}

}  // namespace skyloft::sim
