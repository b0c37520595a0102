// What the app asks the headset synchronously (installed apps, whether the
// main app and the store are there, the catalogue, the installer's version),
// read together on a worker thread so the app's queries answer at once from
// the last reading and never wait for adb.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "adb/adb_runner.h"
#include "adb/adb_settings.h"

namespace skyloft::adb {

struct HeadsetSnapshot {
  std::vector<std::string> installed;            // every package id
  // The package list could not be read (adb failed or printed without end):
  // `installed` is empty for want of an answer, not because nothing is.
  bool installedUnknown = false;
  bool mainApp = false;
  bool storeApp = false;
  std::optional<std::string> catalogue;          // the catalogue JSON text; none when missing or not JSON
  std::optional<std::string> installerVersion;   // versionName of the installer's package; none when absent
  // The headset did not answer (unplugged, unauthorized); every field above
  // then says "nothing".
  bool gone = false;
  // Gone because a query got no answer within its time limit (adb or the
  // headset hangs), rather than adb saying it is not there.
  bool noAnswer = false;
  // What went wrong while reading, one line each (logged by the host).
  std::vector<std::string> problems;
};

// Reads it; blocking, every call under `seconds` (0: the settings' query
// time limit).
HeadsetSnapshot ReadSnapshot(const AdbRunner& adb, const AdbSettings& settings, double seconds = 0);

// The ids of `pm list packages` (each line "package:ID").
std::vector<std::string> ParsePackageList(const std::string& text);
// The versionName of `dumpsys package ID` for that package; none without one.
std::optional<std::string> ParseVersionName(const std::string& dumpsys);
// Whether `pm path ID` found the package (a "package:" line).
bool PathFound(const AdbResult& result);
// Whether `pm path ID` answered that the package is not there (it exits 1
// and says nothing); a failed query (no answer, an error) is neither found
// nor missing.
bool PathMissing(const AdbResult& result);

}  // namespace skyloft::adb
