// The network addresses of headsets reached over Wi-Fi (adb over TCP): which
// serials are such addresses, and which addresses a user may give. Checked
// before adb runs, so none can pass for one of adb's options.
#pragma once

#include <string>

namespace skyloft::adb {

// The port adb over TCP listens on when none is given.
inline constexpr int kDefaultTcpPort = 5555;

// Whether a serial names a headset reached over the network ("HOST:PORT"),
// not a USB serial or an emulator.
bool IsNetworkSerial(const std::string& serial);

// Why `address` is not HOST or HOST:PORT (a host name, an IPv4 address or an
// [IPv6] address; a port 1-65535); empty when it is one.
std::string NetworkAddressProblem(const std::string& address);
// HOST:PORT, the default port added where none is given (as adb lists it).
std::string WithDefaultPort(const std::string& address);
// Whether `host` alone is a host name or an IP address.
bool IsHostAddress(const std::string& host);

}  // namespace skyloft::adb
