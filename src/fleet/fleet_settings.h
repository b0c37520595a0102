// What one fleet run is told: which adb and headsets, where the packages
// come from and go, and the limits of its work.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adb/adb_settings.h"

namespace skyloft::fleet {

struct FleetSettings {
  static constexpr int kDefaultJobs = 2;
  static constexpr double kDefaultReconnectSeconds = 30;
  static constexpr double kDefaultRetrySeconds = 3;

  // The adb program, the apps' ids, the catalogue (on the headset, or a
  // local file for all) and the time limits of adb's calls.
  adb::AdbSettings adb;
  // The headsets named; empty: every connected one.
  std::vector<std::string> serials;
  // Catalogue ids to install; empty: all.
  std::set<int32_t> only;
  // The content server's package folder, ending in "/".
  std::string packageFolder;
  // Where package files are kept between runs.
  std::string cacheDir;
  // Downloads at a time.
  int jobs = kDefaultJobs;
  // Only complete files of the cache; the server is not asked.
  bool offline = false;
  // How long a headset that dropped is tried again before its packages fail,
  // and how often.
  double reconnectSeconds = kDefaultReconnectSeconds;
  double retrySeconds = kDefaultRetrySeconds;
  // The folder of the run's log file.
  std::string logDir;
};

}  // namespace skyloft::fleet
