// Headsets over Wi-Fi: adb's connections by address (adb connect and
// disconnect), the pairing of wireless debugging (adb pair), and switching a
// headset on USB to adb over TCP (adb tcpip) so it can be connected by its
// Wi-Fi address.
//
// adb connect exits 0 also when the connection is refused: the result is
// read from what it says ("connected to ...", "already connected to ...").
// Addresses and codes are checked before adb runs, so none can pass for one
// of adb's options.
#pragma once

#include <optional>
#include <string>

#include "adb/adb_runner.h"
#include "adb/network_address.h"

namespace skyloft::adb {

struct WirelessResult {
  bool ok = false;
  // What adb said: its success line, or its reason when it failed.
  std::string message;
  // adb has no such command (Debian's adb has no `pair`).
  bool unsupported = false;
};

// `adb connect ADDRESS`: ok on "connected to" or "already connected to".
WirelessResult ConnectOverNetwork(const AdbRunner& adb, const std::string& address, double seconds);
// `adb disconnect ADDRESS`.
WirelessResult DisconnectOverNetwork(const AdbRunner& adb, const std::string& address, double seconds);
// `adb pair ADDRESS CODE`: ok on "Successfully paired".
WirelessResult PairOverNetwork(const AdbRunner& adb, const std::string& address, const std::string& code,
                               double seconds);

// The headset's Wi-Fi address in the output of `ip -f inet addr show wlan0`;
// none when it has none (Wi-Fi off or not joined).
std::optional<std::string> ParseWifiAddress(const std::string& ipOutput);

// Reads the Wi-Fi address of the headset `adb` runs for (on USB), switches
// it to adb over TCP on the default port and connects to it, trying again
// while its adb restarts (for up to `connectSeconds`). ok with the address
// as the message, or the reason.
WirelessResult SwitchToNetwork(const AdbRunner& adb, double seconds, double connectSeconds);

}  // namespace skyloft::adb
