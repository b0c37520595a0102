// The parts of headsets over Wi-Fi that need no adb: which serials are
// network addresses, which addresses may go to adb, how a headset is
// connected, and the Wi-Fi address in what `ip` prints.
#include <gtest/gtest.h>

#include "adb/connected_headsets.h"
#include "adb/wireless_connection.h"

namespace skyloft::adb {
namespace {

TEST(NetworkAddressTest, OnlyHostAndPortPassAndNothingLooksLikeAnOption) {
  struct Case {
    const char* address;
    bool accepted;      // may go to adb connect
    bool networkSerial; // adb lists a headset under it
    const char* withPort;
  };
  const Case cases[] = {
      {"127.0.0.7:5555", true, true, "127.0.0.7:5555"},
      {"127.0.0.7", true, false, "127.0.0.7:5555"},
      {"headset-3.lab:40123", true, true, "headset-3.lab:40123"},
      {"[::1]:5555", true, true, "[::1]:5555"},
      {"[::1]", true, false, "[::1]:5555"},
      {"SKY0001", true, false, "SKY0001:5555"},
      {"emulator-5554", true, false, "emulator-5554:5555"},
      {"-s", false, false, "-s"},
      {"--help:1", false, false, "--help:1"},
      {"127.0.0.7:", false, false, "127.0.0.7:"},
      {"127.0.0.7:0", false, false, "127.0.0.7:0"},
      {"127.0.0.7:65536", false, false, "127.0.0.7:65536"},
      {"127.0.0.7:55x", false, false, "127.0.0.7:55x"},
      {"host;reboot:5555", false, false, "host;reboot:5555"},
      {"a b:5555", false, false, "a b:5555"},
      {"[::1;x]:5555", false, false, "[::1;x]:5555"},
      {"", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(NetworkAddressProblem(c.address).empty(), c.accepted) << NetworkAddressProblem(c.address);
    EXPECT_EQ(IsNetworkSerial(c.address), c.networkSerial);
    EXPECT_EQ(WithDefaultPort(c.address), c.withPort);
  }
}

TEST(NetworkAddressTest, ConnectionOfASerial) {
  EXPECT_EQ(ConnectionOf("1WMHH815K10233"), "USB");
  EXPECT_EQ(ConnectionOf("127.0.0.7:5555"), "Wi-Fi");
  EXPECT_EQ(ConnectionOf("adb-1WMHH815K10233-AbCdEf._adb-tls-connect._tcp"), "Wi-Fi");
  EXPECT_EQ(ConnectionOf("emulator-5554"), "emulator");
}

TEST(NetworkAddressTest, WifiAddressFromIp) {
  EXPECT_EQ(ParseWifiAddress("30: wlan0: <BROADCAST,UP> mtu 1500\n    inet 127.0.0.9/24 brd 127.0.0.255 scope global "
                             "wlan0\n       valid_lft forever preferred_lft forever\n"),
            "127.0.0.9");
  // Wi-Fi off: the interface has no address; no interface at all.
  EXPECT_EQ(ParseWifiAddress("30: wlan0: <BROADCAST,MULTICAST> mtu 1500 state DOWN\n"), std::nullopt);
  EXPECT_EQ(ParseWifiAddress("Device \"wlan0\" does not exist.\n"), std::nullopt);
  EXPECT_EQ(ParseWifiAddress("    inet ;reboot/24\n"), std::nullopt);
}

}  // namespace
}  // namespace skyloft::adb
