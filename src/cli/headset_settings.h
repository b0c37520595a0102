// The adb host's settings for `run --adb` and `devices`, taken from the
// launch options.
#pragma once

#include "adb/adb_settings.h"
#include "cli/launch_options.h"

namespace skyloft::cli {

adb::AdbSettings AdbSettingsFrom(const LaunchOptions& options);

}  // namespace skyloft::cli
