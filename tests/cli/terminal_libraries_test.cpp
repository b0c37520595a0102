// The terminal tools load no window library: a running `serve` maps no SDL,
// cairo, pango, X or GL library and few libraries at all, and the programs
// they run in do not even name one (those are the window program's).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "support/command_run.h"
#include "support/engine_test.h"

namespace {

const char* const kWindowLibraries[] = {"libSDL2", "libcairo", "libpango", "libX11", "libxcb", "libGL", "libEGL",
                                        "libwayland"};

std::set<std::string> MappedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libraries;
  std::regex library(R"((/\S+\.so[.0-9]*)$)");
  for (std::string line; std::getline(maps, line);) {
    std::smatch m;
    if (std::regex_search(line, m, library)) libraries.insert(m[1]);
  }
  return libraries;
}

TEST(TerminalTools, ARunningServeMapsNoWindowLibraryAndFewOthers) {
  const std::string dir = skyloft::testing::MakeTempDir("skyloft-serve-libs");
  const std::string out = dir + "/out";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout)) _exit(127);
    const std::string exe = std::string(SKYLOFT_BUILD_DIR) + "/skyloft-installer";
    ::execl(exe.c_str(), exe.c_str(), "serve", dir.c_str(), "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once it serves, it has loaded what it loads; one request as well.
  std::string first;
  for (int i = 0; i < 100 && first.find("http://") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::getline(in, first);
  }
  ASSERT_NE(first.find("http://"), std::string::npos) << first;
  const std::string url = first.substr(first.find("http://"));
  skyloft::testing::RunCommand(skyloft::testing::InstallerCommand() + " fetch '" + url + "/missing' /dev/null 2>&1");
  const auto libraries = MappedLibraries(pid);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  skyloft::testing::RemoveTree(dir);

  std::string all;
  for (const auto& l : libraries) all += l + "\n";
  EXPECT_LE(libraries.size(), 45u) << all;
  for (const char* name : kWindowLibraries) EXPECT_EQ(all.find(name), std::string::npos) << name << "\n" << all;
}

TEST(TerminalTools, OnlyTheWindowProgramNamesAWindowLibrary) {
  auto needed = [](const std::string& program) {
    return skyloft::testing::RunCommand("readelf -d '" SKYLOFT_BUILD_DIR "/" + program + "' | grep NEEDED").output;
  };
  const std::string terminal = needed("skyloft-installer"), adb = needed("skyloft-installer-adb"),
                    window = needed("skyloft-installer-window");
  ASSERT_NE(terminal.find("libc.so"), std::string::npos) << terminal;
  for (const char* name : {"libSDL2", "libcairo", "libpango", "libX11"}) {
    EXPECT_EQ(terminal.find(name), std::string::npos) << name << "\n" << terminal;
    EXPECT_EQ(adb.find(name), std::string::npos) << name << "\n" << adb;
    EXPECT_NE(window.find(name), std::string::npos) << name << "\n" << window;
  }
  // GIO, for adb's child processes, in the adb program alone.
  EXPECT_EQ(terminal.find("libgio"), std::string::npos) << terminal;
  EXPECT_NE(adb.find("libgio"), std::string::npos) << adb;
}

}  // namespace
