// `run --adb` and `devices` as a person runs them: the plain errors before
// any panel opens, the listing of headsets, and one run of Debian's real adb
// with no headset connected.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/io/file_system.h"
#include "engine/process/child_process.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace skyloft {
namespace {

using testing::InstallerCommand;
using testing::RunCommand;

class HeadsetCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::MakeTempDir("skyloft-adb-cli");
    engine::fs::CreateDirectories(dir + "/headset/files");
    // One package stands on each line, with an optional version after a space; the "1.2.0"
    // expected from the devices listing comes from here.
    engine::fs::WriteAllText(dir + "/headset/packages", "com.corvel.skyloft\ncom.corvel.skyloft.installer 1.2.0\n");
    // These are shell assignments in front of the command, so they hold for that one run and leave
    // the test process's environment alone. The trailing space separates them from the program.
    env = "STAND_IN_ADB_DEVICE='" + dir + "/headset' SKYLOFT_ADB='" + STAND_IN_ADB + "' ";
  }
  void TearDown() override { testing::RemoveTree(dir); }
  void State(const std::string& s) { engine::fs::WriteAllText(dir + "/headset/state", s); }
  testing::CommandResult Run(const std::string& args) {
    // Errors are merged into the output, so a test can search one text for both.
    return RunCommand(env + InstallerCommand() + " " + args + " 2>&1");
  }
  std::string dir, env;
};

TEST_F(HeadsetCommandLineTest, NoUsableHeadsetIsAPlainErrorBeforeAnyPanel) {
  struct Case {
    const char* state;
    const char* extra;
    const char* says;
  };
  for (const Case& c : {Case{"none", "", "no headset is connected"},
                        Case{"several", "", "several headsets are connected (SKY0001, SKY0002); choose one with --serial"},
                        Case{"device", "--serial SKY0042", "no headset with the serial SKY0042 is connected"},
                        Case{"unauthorized", "", "has not accepted this computer"}}) {
    SCOPED_TRACE(c.state);
    State(c.state);
    // The frame limit ends the run even if a panel opens by mistake, so the test fails instead of
    // hanging.
    auto r = Run("run --adb --headless --frames 50 --data '" + dir + "/data' " + c.extra);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    // Nothing of the app ran: no log file was opened.
    EXPECT_FALSE(engine::fs::FileExists(dir + "/data/Log"));
  }
}

TEST_F(HeadsetCommandLineTest, SeveralHeadsetsAndASerialRunsOnThatOne) {
  State("several");
  auto r = Run("run --adb --serial SKY0002 --headless --frames 20 --data '" + dir + "/data' --server http://127.0.0.1:9");
  EXPECT_EQ(r.status, 0) << r.output;
  auto calls = testing::ReadLines(dir + "/headset/calls.log");
  // The loop below starts at the second call; with fewer than two it would check nothing and still
  // pass.
  ASSERT_GT(calls.size(), 1u);
  // The first call is left out because a serial can be settled only after adb has listed the
  // headsets. Each later call must begin with the chosen one, which rfind at position 0 tests as a
  // prefix.
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i].rfind("[\"-s\",\"SKY0002\"", 0), 0u) << calls[i];
}

TEST_F(HeadsetCommandLineTest, AdbMissingNamesThePackageToInstall) {
  const std::string empty = dir + "/bin";
  engine::fs::CreateDirectories(empty);
  auto r = RunCommand("PATH='" + empty + "' " + InstallerCommand() + " run --adb --headless --data '" + dir +
                      "/data' 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("install Debian's package \"adb\""), std::string::npos) << r.output;
}

TEST_F(HeadsetCommandLineTest, BadHeadsetOptionsAreUsageErrors) {
  for (const char* args : {"--adb --device x", "--serial S", "--adb --main-app 'com.x;reboot'",
                           "--adb --install-timeout 0", "--adb --store-intent '$(id)'"}) {
    SCOPED_TRACE(args);
    auto r = Run(std::string("run --headless --data '") + dir + "/data' " + args);
    // Status 2 marks a wrong command line, while a correct one that finds no usable headset ends
    // with 1.
    EXPECT_EQ(r.status, 2) << r.output;
  }
}

TEST_F(HeadsetCommandLineTest, DevicesListsEachHeadset) {
  State("several");
  auto r = Run("devices");
  ASSERT_EQ(r.status, 0) << r.output;
  auto has = [&](const std::string& text) { return r.output.find(text) != std::string::npos; };
  EXPECT_TRUE(has("SERIAL")) << r.output;
  for (const char* serial : {"SKY0001", "SKY0002"}) EXPECT_TRUE(has(serial)) << r.output;
  EXPECT_TRUE(has("Skyloft_One"));
  EXPECT_TRUE(has("installed"));
  EXPECT_TRUE(has("1.2.0"));

  State("none");
  r = Run("devices");
  // For the listing, no headset is a valid answer and the status is 0; the run command treats the
  // same state as an error.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("no headset is connected"), std::string::npos) << r.output;
}

TEST_F(HeadsetCommandLineTest, AHeadsetThatHangsAtStartDoesNotAnswerAndNothingIsOffered) {
  engine::fs::WriteAllText(dir + "/headset/hang", "all");
  auto r = Run("run --adb --headless --frames 50 --data '" + dir + "/data' --server http://127.0.0.1:9");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("the headset SKY0001 does not answer: the package list: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("did not finish within 5 s"), std::string::npos) << r.output;
  // It ended as an unplugged one does: nothing of the app ran, no update
  // was looked for.
  EXPECT_FALSE(engine::fs::FileExists(dir + "/data/Log"));
  // The reading stopped at the first query without an answer.
  auto calls = testing::ReadLines(dir + "/headset/calls.log");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], R"(["-s","SKY0001","shell","pm","list","packages"])");

  // `devices` cannot tell whether the apps are there.
  r = Run("devices");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("not installed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("unknown"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("SKY0001: the main app: adb shell: "), std::string::npos) << r.output;
}

TEST_F(HeadsetCommandLineTest, GarbageFromAdbIsShownEscaped) {
  engine::fs::WriteAllText(dir + "/headset/misbehave", "garbage-devices");
  for (const std::string& args : {std::string("devices"), "run --adb --headless --frames 20 --data '" + dir + "/data'"}) {
    SCOPED_TRACE(args);
    auto r = Run(args);
    EXPECT_EQ(r.output.find_first_of("\x1b\x07\r"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SKY\\x1b]0;owned\\x07"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("device\\x1b[2J"), std::string::npos) << r.output;
  }
}

// Debian's adb itself, on a server port of this test's own, with no headset.
TEST(RealAdbTest, NoHeadsetIsThePlainError) {
  if (!engine::process::FindProgram("adb")) GTEST_SKIP() << "adb is not installed (scripts/install-deps installs it)";
  // A free port: one the system hands out, released again for adb's server.
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the system to choose one, and getsockname below reads back which it was.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ::close(sock);
  // The port is stored in network byte order: 5037 is the bytes 13 AD in hexadecimal, which a
  // little-endian machine would read as 44307 without ntohs.
  const std::string port = std::to_string(ntohs(addr.sin_port));
  const std::string dir = testing::MakeTempDir("skyloft-real-adb");
  // An own port keeps the test away from an adb server already running for the user, and the
  // temporary HOME takes the key files adb creates there.
  const std::string env = "ANDROID_ADB_SERVER_PORT=" + port + " HOME='" + dir + "' ";
  auto r = RunCommand(env + InstallerCommand() + " run --adb --headless --frames 20 --data '" + dir + "/data' 2>&1");
  // The adb client leaves its server running in the background. The same env makes this reach that
  // server, and it is stopped before its home folder is removed.
  auto stop = RunCommand(env + "adb kill-server 2>&1");
  testing::RemoveTree(dir);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("no headset is connected"), std::string::npos) << r.output;
  EXPECT_EQ(stop.status, 0) << stop.output;
}

}  // namespace
}  // namespace skyloft
