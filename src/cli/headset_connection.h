// The real headset for `run --adb` and `devices`: the adb host's settings
// taken from the launch options, and the connection with its plain errors.
#pragma once

#include <memory>

#include "adb/adb_headset.h"
#include "adb/adb_settings.h"
#include "cli/launch_options.h"

namespace skyloft::cli {

adb::AdbSettings AdbSettingsFrom(const LaunchOptions& options);

// Throws adb::HeadsetError with a message for the user when there is no
// usable headset.
std::shared_ptr<adb::AdbHeadset> ConnectHeadset(const LaunchOptions& options);

}  // namespace skyloft::cli
