// The program installed as a user installs it: into a prefix of its own
// (cmake --install with DESTDIR, as `make install` does), and as the Debian
// package `make package` builds. Neither needs root: the package is opened
// with dpkg-deb, not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/io/file_system.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace {

namespace stdfs = std::filesystem;
using skyloft::testing::RunCommand;

// What an installed copy holds below its prefix.
const char* const kInstalledFiles[] = {
    "bin/skyloft-installer",
    "libexec/skyloft-installer/skyloft-installer-window",
    "libexec/skyloft-installer/skyloft-installer-adb",
    "share/skyloft-installer/assets/Android/Android",
    "share/skyloft-installer/demo-content/server/assets/package_installer/Version.json",
    "share/skyloft-installer/demo-content/device/device.json",
    "share/man/man1/skyloft-installer.1",
    "share/man/man1/skyloft-installer-run.1",
    "share/man/man1/skyloft-installer-serve.1",
    "share/bash-completion/completions/skyloft-installer",
    "share/applications/skyloft-installer.desktop",
    "share/icons/hicolor/scalable/apps/skyloft-installer.svg",
    "share/doc/skyloft-installer/README.md",
};

class Installed : public ::testing::Test {
 protected:
  void SetUp() override { dir = skyloft::testing::MakeTempDir("skyloft-install"); }
  void TearDown() override { skyloft::testing::RemoveTree(dir); }

  // A short headless run of the program at `exe`; stdout and stderr.
  skyloft::testing::CommandResult ShortRun(const std::string& exe) {
    return RunCommand("cd '" + dir + "' && XDG_CONFIG_HOME='" + dir + "/no-config' '" + exe +
                      "' run --headless --frames 3 --server http://127.0.0.1:9 --data '" + dir + "/data' 2>&1");
  }

  // Whether the file holds the text (the build folder's path, say).
  static bool Holds(const std::string& file, const std::string& text) {
    const auto bytes = engine::fs::ReadAllBytes(file);
    return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
  }

  std::string dir;
};

TEST_F(Installed, IntoAPrefixItRunsOnItsOwnDataWithoutTheBuild) {
  auto r = RunCommand("DESTDIR='" + dir + "/stage' cmake --install '" SKYLOFT_BUILD_DIR "' --prefix /opt/skyloft --strip 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  // Moved elsewhere after the install, as a relocated prefix is.
  const std::string prefix = dir + "/moved";
  stdfs::rename(dir + "/stage/opt/skyloft", prefix);
  for (const char* file : kInstalledFiles) {
    EXPECT_TRUE(engine::fs::FileExists(prefix + "/" + file)) << file;
  }
  const std::string exe = prefix + "/bin/skyloft-installer";
  // Nothing of the build machine is kept in the program.
  for (const std::string program : {exe, prefix + "/libexec/skyloft-installer/skyloft-installer-window"}) {
    EXPECT_FALSE(Holds(program, SKYLOFT_BUILD_DIR)) << program;
    EXPECT_FALSE(Holds(program, SKYLOFT_SOURCE_DIR)) << program;
  }

  auto run = ShortRun(exe);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("frame loop stopped after 3 frames"), std::string::npos) << run.output;

  // The whole demo, headless, on the installed sample content.
  auto demo = RunCommand("cd '" + dir + "' && '" + exe + "' demo --headless --shots '" + dir + "/shots' 2>&1");
  EXPECT_EQ(demo.status, 0) << demo.output;
  EXPECT_TRUE(engine::fs::FileExists(dir + "/shots/16-all-installed.png")) << demo.output;

  // Without its assets it says which folder and what is missing, and opens
  // no frame loop.
  skyloft::testing::RemoveTree(prefix + "/share/skyloft-installer/assets/Android");
  auto broken = ShortRun(exe);
  EXPECT_EQ(broken.status, 1) << broken.output;
  EXPECT_NE(broken.output.find("assets folder " + prefix + "/share/skyloft-installer/assets has no main asset package "
                               "Android/Android"),
            std::string::npos)
      << broken.output;
  EXPECT_EQ(broken.output.find("frame loop"), std::string::npos) << broken.output;
}

TEST_F(Installed, TheDebianPackageHoldsTheProgramItsPagesAndItsLibrariesPackages) {
  auto r = RunCommand("cpack --config '" SKYLOFT_BUILD_DIR "/CPackConfig.cmake' -B '" + dir + "/out' 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  auto found = RunCommand("ls '" + dir + "/out/'*.deb");
  ASSERT_EQ(found.status, 0) << found.output;
  const std::string deb = found.output.substr(0, found.output.find('\n'));

  auto depends = RunCommand("dpkg-deb -f '" + deb + "' Depends");
  for (const char* package : {"libcurl4", "libsdl2-2.0-0", "libcairo2", "libglib2.0-0", "libsqlite3-0", "libc6"}) {
    EXPECT_NE(depends.output.find(package), std::string::npos) << package << " in " << depends.output;
  }
  EXPECT_EQ(RunCommand("dpkg-deb -f '" + deb + "' Package").output, "skyloft-installer\n");
  // The description names every terminal tool, in lines of under 80 columns.
  auto description = RunCommand("dpkg-deb -f '" + deb + "' Description").output;
  for (const char* tool : {"serve", "fetch", "check-server", "data", "devices", "fleet"}) {
    EXPECT_NE(description.find(std::string(" ") + tool), std::string::npos) << tool << " in " << description;
  }
  std::istringstream lines(description);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;

  auto contents = RunCommand("dpkg-deb -c '" + deb + "'");
  for (const char* file : kInstalledFiles) {
    EXPECT_NE(contents.output.find(std::string("./usr/") + file + "\n"), std::string::npos) << file;
  }
  // What it unpacks to runs as installed.
  ASSERT_EQ(RunCommand("dpkg-deb -x '" + deb + "' '" + dir + "/root'").status, 0);
  auto run = ShortRun(dir + "/root/usr/bin/skyloft-installer");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("frame loop stopped after 3 frames"), std::string::npos) << run.output;
  auto man = RunCommand("MANWIDTH=80 man -l '" + dir + "/root/usr/share/man/man1/skyloft-installer-run.1' | col -b");
  EXPECT_NE(man.output.find("--server"), std::string::npos) << man.output;
}

}  // namespace
