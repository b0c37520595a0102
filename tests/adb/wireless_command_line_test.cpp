// `devices` with headsets over Wi-Fi, as a person runs it: connecting,
// disconnecting, pairing and switching a USB headset to Wi-Fi against the
// stand-in adb, the listing with its connection column, and `--connect`
// against Debian's real adb with no headset.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/io/file_system.h"
#include "engine/process/child_process.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace skyloft {
namespace {

using testing::InstallerCommand;
using testing::RunCommand;

class WirelessCommandLineTest : public ::testing::Test {
 public:
  void SetUp() override {
    dir = testing::MakeTempDir("skyloft-adb-wifi");
    // A headset on USB with Wi-Fi, one that listens on Wi-Fi only, one that
    // pairs.
    Headset("SKY0001", "wifi-ip", "127.0.0.9");
    Headset("127.0.0.5:5555", "transport", "wifi");
    Headset("127.0.0.5:5555", "model", "Skyloft_Air");
    Headset("127.0.0.5:5555", "pair-address", "127.0.0.5:37001");
    Headset("127.0.0.5:5555", "pair-code", "482913");
    env = "STAND_IN_ADB_DEVICE='" + dir + "' SKYLOFT_ADB='" + STAND_IN_ADB + "' ";
  }
  void TearDown() override { testing::RemoveTree(dir); }
  void Headset(const std::string& name, const std::string& file, const std::string& text) {
    engine::fs::CreateDirectories(dir + "/headsets/" + name);
    engine::fs::WriteAllText(dir + "/headsets/" + name + "/" + file, text);
  }
  testing::CommandResult Run(const std::string& args) {
    return RunCommand(env + InstallerCommand() + " " + args + " 2>&1");
  }
  // The listing's line for a serial; empty when it is not listed.
  std::string Listed(const std::string& serial) {
    auto r = Run("devices");
    EXPECT_EQ(r.status, 0) << r.output;
    size_t at = r.output.find("\n" + serial + " ");
    if (at == std::string::npos) return "";
    return r.output.substr(at + 1, r.output.find('\n', at + 1) - at - 1);
  }
  std::string dir, env;
};

TEST_F(WirelessCommandLineTest, ConnectDisconnectPairAndTcpip) {
  struct Case {
    const char* name;
    std::function<void(WirelessCommandLineTest&)> before;
    const char* args;
    int status;
    const char* says;
    const char* listedAfter;     // a serial the listing then shows over Wi-Fi; empty: none checked
    const char* notListedAfter;  // one it then does not show
  };
  auto none = [](WirelessCommandLineTest&) {};
  const Case cases[] = {
      {"connect", none, "devices --connect 127.0.0.5:5555", 0, "connected to 127.0.0.5:5555", "127.0.0.5:5555", ""},
      {"connect without a port takes 5555", none, "devices --connect 127.0.0.5", 0, "connected to 127.0.0.5:5555",
       "127.0.0.5:5555", ""},
      {"connect twice", [](auto& t) { t.Run("devices --connect 127.0.0.5:5555"); }, "devices --connect 127.0.0.5:5555",
       0, "already connected to 127.0.0.5:5555", "127.0.0.5:5555", ""},
      // adb exits 0 here: its words decide.
      {"connect refused", none, "devices --connect 127.0.0.6:5555", 1,
       "skyloft-installer devices: failed to connect to '127.0.0.6:5555': Connection refused", "", "127.0.0.6:5555"},
      {"connect to one asleep",
       [](auto& t) { t.Headset("127.0.0.5:5555", "away-until", "forever"); }, "devices --connect 127.0.0.5:5555", 1,
       "No route to host", "", "127.0.0.5:5555"},
      {"disconnect", [](auto& t) { t.Run("devices --connect 127.0.0.5:5555"); }, "devices --disconnect 127.0.0.5:5555",
       0, "disconnected 127.0.0.5:5555", "", "127.0.0.5:5555"},
      {"disconnect one not connected", none, "devices --disconnect 127.0.0.5:5555", 1,
       "error: no such device '127.0.0.5:5555'", "", ""},
      {"pair", none, "devices --pair 127.0.0.5:37001 482913", 0, "Successfully paired to 127.0.0.5:37001", "", ""},
      {"pair with a wrong code", none, "devices --pair 127.0.0.5:37001 111111", 1,
       "pairing with 127.0.0.5:37001 failed: Failed: Wrong password or connection was dropped.", "", ""},
      {"pair where adb has no pair", [](auto& t) { engine::fs::WriteAllText(t.dir + "/no-pair", ""); },
       "devices --pair 127.0.0.5:37001 482913", 1, "devices --tcpip SERIAL", "", ""},
      {"tcpip", none, "devices --tcpip SKY0001", 0,
       "the headset SKY0001 is connected over Wi-Fi as 127.0.0.9:5555", "127.0.0.9:5555", ""},
      {"tcpip without Wi-Fi", [](auto& t) { engine::fs::DeleteFile(t.dir + "/headsets/SKY0001/wifi-ip"); },
       "devices --tcpip SKY0001", 1, "has no Wi-Fi address", "", "127.0.0.9:5555"},
      {"tcpip of a headset not connected", none, "devices --tcpip SKY0042", 1,
       "no headset with the serial SKY0042 is connected", "", ""},
      {"tcpip of one that has not accepted this computer",
       [](auto& t) { t.Headset("SKY0001", "state", "unauthorized"); }, "devices --tcpip SKY0001", 1,
       "has not accepted this computer", "", "127.0.0.9:5555"},
      {"an address that is an option", none, "devices --connect -s", 2, "is not an address HOST:PORT", "", ""},
      {"a code that is not digits", none, "devices --pair 127.0.0.5:37001 '12;ls'", 2, "the pairing code", "", ""},
      {"two at once", none, "devices --connect 127.0.0.5 --disconnect 127.0.0.5", 2, "exclude each other", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.before(*this);
    auto r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    if (*c.listedAfter) {
      EXPECT_NE(Listed(c.listedAfter).find("Wi-Fi"), std::string::npos);
    }
    if (*c.notListedAfter) {
      EXPECT_EQ(Listed(c.notListedAfter), "");
    }
  }
}

TEST_F(WirelessCommandLineTest, TheListingSaysHowEachIsConnected) {
  ASSERT_EQ(Run("devices --connect 127.0.0.5:5555").status, 0);
  auto r = Run("devices");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("CONNECTION"), std::string::npos) << r.output;
  EXPECT_NE(Listed("SKY0001").find("USB"), std::string::npos) << r.output;
  const std::string wifi = Listed("127.0.0.5:5555");
  EXPECT_NE(wifi.find("Wi-Fi"), std::string::npos) << r.output;
  EXPECT_NE(wifi.find("Skyloft_Air"), std::string::npos) << r.output;
}

TEST_F(WirelessCommandLineTest, RunOnAWifiHeadsetConnectsItFirst) {
  Headset("127.0.0.5:5555", "packages", "com.corvel.skyloft\n");
  auto r = Run("run --adb --serial 127.0.0.5:5555 --headless --frames 20 --data '" + dir +
               "/data' --server http://127.0.0.1:9");
  EXPECT_EQ(r.status, 0) << r.output;
  auto calls = testing::ReadLines(dir + "/calls.log");
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1], R"(["connect","127.0.0.5:5555"])");

  // One that cannot be reached is the plain error before any panel.
  Headset("127.0.0.5:5555", "away-until", "forever");
  engine::fs::WriteAllText(dir + "/connected", "");
  r = Run("run --adb --serial 127.0.0.5:5555 --headless --frames 20 --data '" + dir + "/data2'");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot connect to the headset 127.0.0.5:5555 over Wi-Fi: failed to connect to "
                          "'127.0.0.5:5555': No route to host"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(engine::fs::FileExists(dir + "/data2/Log"));
}

// Debian's adb itself, on a server port of this test's own, with no headset:
// its refusal is the reason.
TEST(RealAdbWirelessTest, ConnectWithNoHeadsetGivesAdbsRefusal) {
  if (!engine::process::FindProgram("adb")) GTEST_SKIP() << "adb is not installed (scripts/install-deps installs it)";
  auto freePort = [] {
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(sock);
    return std::to_string(ntohs(addr.sin_port));
  };
  const std::string serverPort = freePort();
  // Nothing listens on this one.
  const std::string closedPort = freePort();
  const std::string dir = testing::MakeTempDir("skyloft-real-adb-wifi");
  const std::string env = "ANDROID_ADB_SERVER_PORT=" + serverPort + " HOME='" + dir + "' ";
  auto r = RunCommand(env + InstallerCommand() + " devices --connect 127.0.0.1:" + closedPort + " 2>&1");
  auto pair = RunCommand(env + InstallerCommand() + " devices --pair 127.0.0.1:" + closedPort + " 123456 2>&1");
  RunCommand(env + "adb kill-server 2>&1");
  testing::RemoveTree(dir);
  ASSERT_FALSE(serverPort == closedPort);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("failed to connect to '127.0.0.1:" + closedPort + "': Connection refused"), std::string::npos)
      << r.output;
  EXPECT_EQ(pair.status, 1) << pair.output;
  // Debian's adb 29 has no pair: the other way is named.
  if (RunCommand("adb version").output.find("Version 29.") != std::string::npos) {
    EXPECT_NE(pair.output.find("--tcpip SERIAL"), std::string::npos) << pair.output;
  }
}

}  // namespace
}  // namespace skyloft
