// The real headset for `run --adb`: the connection with its plain errors.
#pragma once

#include <memory>

#include "adb/adb_headset.h"
#include "cli/launch_options.h"

namespace skyloft::cli {

// Throws adb::HeadsetError with a message for the user when there is no
// usable headset.
std::shared_ptr<adb::AdbHeadset> ConnectHeadset(const LaunchOptions& options);

}  // namespace skyloft::cli
