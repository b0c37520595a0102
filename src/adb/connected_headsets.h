// The headsets adb sees (`adb devices -l`) and the choice of the one to use,
// with a plain message for each reason there is none.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "adb/adb_settings.h"

namespace skyloft::adb {

// Why the installer cannot use a headset; the message is for the user.
class HeadsetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ConnectedHeadset {
  std::string serial;
  std::string state;  // "device" when usable; "unauthorized", "offline", ...
  std::string model;  // empty when adb does not say
  // How it is connected: "USB", "Wi-Fi" (adb over TCP, by address or by
  // wireless debugging's service name) or "emulator".
  std::string connection;
};

// How a headset with this serial is connected (see ConnectedHeadset).
std::string ConnectionOf(const std::string& serial);

// Parses the output of `adb devices -l`.
std::vector<ConnectedHeadset> ParseDeviceList(const std::string& text);

// The full path of the adb program; throws HeadsetError (naming the Debian
// package to install) when there is none.
std::string LocateAdb(const std::string& program);

// Runs `adb devices -l`; throws HeadsetError when adb cannot run or fails.
std::vector<ConnectedHeadset> ListHeadsets(const std::string& adbPath, double seconds);

// The headset to use: the one with `serial`, or the only one when `serial` is
// empty. Throws HeadsetError when none is connected, several are and no
// serial is given, the serial is not connected, or the headset has not
// accepted this computer (or is offline).
ConnectedHeadset ChooseHeadset(const std::vector<ConnectedHeadset>& headsets, const std::string& serial);

}  // namespace skyloft::adb
