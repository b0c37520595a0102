// Package files as the simulated device reads them: a zip archive with
// "package.json" at its root,
//
//   {"package": "com.environment.forest", "versionName": "1.0"}
//
// "package" is an Android package name (dot-separated segments of letters,
// digits and "_", each starting with a letter, at least two segments);
// "versionName", when present, is a text.
#pragma once

#include <optional>
#include <string>

namespace skyloft::sim {

struct PackageManifest {
  std::string packageId;
  std::optional<std::string> versionName;
};

struct PackageReadResult {
  std::optional<PackageManifest> manifest;  // none when the file is not a package
  std::string problem;                      // why, when it is not
  explicit operator bool() const { return manifest.has_value(); }
};

// Never throws: a missing, unreadable or malformed file is a result with a
// problem text.
PackageReadResult ReadPackageFile(const std::string& path);

bool IsValidPackageId(const std::string& id);

}  // namespace skyloft::sim
