// The user's config file as a person uses it: defaults for a command's
// options in its group, what the command line and the environment put
// aside, and errors that name the file and the line.
#include <gtest/gtest.h>

#include <string>

#include "engine/io/file_system.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace {

using skyloft::testing::CommandResult;

class ConfigFileUse : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = skyloft::testing::MakeTempDir("skyloft-config");
    engine::fs::CreateDirectories(dir + "/config/skyloft-installer");
  }
  void TearDown() override { skyloft::testing::RemoveTree(dir); }

  void WriteConfig(const std::string& text) {
    engine::fs::WriteAllText(dir + "/config/skyloft-installer/config.ini", text);
  }
  std::string ConfigPath() const { return dir + "/config/skyloft-installer/config.ini"; }

  // The installer with this test's config folder; stdout and stderr.
  CommandResult Run(const std::string& args, const std::string& env = "") {
    return skyloft::testing::RunCommand("XDG_CONFIG_HOME='" + dir + "/config' " + env + " " +
                                        skyloft::testing::InstallerCommand() + " " + args + " 2>&1");
  }
  // A short headless run on the simulated headset or the adb named.
  std::string Headless() const {
    return "run --headless --frames 3 --server http://127.0.0.1:9 --data '" + dir + "/data'";
  }

  std::string dir;
};

TEST_F(ConfigFileUse, TheFilesValuesStandBetweenTheCommandLineAndTheDefaults) {
  WriteConfig("[run]\nadb=true\nframes=2\n\n[adb]\nadb-program=/nonexistent/adb-of-the-file\n");
  struct Case {
    std::string args, env;
    int status;
    std::string says;
  } cases[] = {
      // adb=true from the file, with the file's adb program
      {Headless(), "", 1, "\"/nonexistent/adb-of-the-file\" cannot be found"},
      // the environment wins over the file
      {Headless(), "SKYLOFT_ADB=/nonexistent/adb-of-the-env", 1, "\"/nonexistent/adb-of-the-env\" cannot be found"},
      // the command line wins over both
      {Headless() + " --adb-program=/nonexistent/typed", "SKYLOFT_ADB=/x", 1, "\"/nonexistent/typed\" cannot be found"},
      // --device excludes the file's adb=true: the simulated headset
      {Headless() + " --device '" + dir + "/dev'", "", 0, "frame loop stopped after 3 frames"},
      // --no-adb turns the file's flag off
      {Headless() + " --no-adb", "", 0, "frame loop stopped after 3 frames"},
  };
  for (const auto& c : cases) {
    auto r = Run(c.args, c.env);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
  EXPECT_TRUE(engine::fs::FileExists(dir + "/dev/device.json"));
  // The file's frames=2 where the command line gives none.
  auto r = Run("run --headless --no-adb --server http://127.0.0.1:9 --data '" + dir + "/data'");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("frame loop stopped after 2 frames"), std::string::npos) << r.output;
}

TEST_F(ConfigFileUse, ABadFileIsAnErrorNamingItsLineBeforeAnythingRuns) {
  struct Case {
    std::string text, says;
  } cases[] = {
      {"[run]\nheadless=true\n[runn]\n", ":3: unknown group [runn]"},
      {"[run]\n\nsever=http://x\n", ":3: unknown key \"sever\" in [run]"},
      {"[run]\nserver=ftp://x\n", ":2: [run] server: --server must be an http:// or https:// address"},
      {"[adb]\nstore-app=com.x;reboot\n", ":2: [adb] store-app: --store-app needs a plain Android name"},
      {"[serve]\nport=http\n", ":2: [serve] port: bad value for --port: http"},
      {"[run]\nheadless=yes please\n", ":2: [run] headless: is a flag: true or false"},
  };
  for (const auto& c : cases) {
    WriteConfig(c.text);
    // Any command that reads the file stops on it, not only the group's own.
    for (const std::string& args : {Headless(), std::string("serve '") + dir + "'"}) {
      auto r = Run(args);
      EXPECT_EQ(r.status, 2) << c.text << "\n" << r.output;
      EXPECT_NE(r.output.find(ConfigPath() + c.says), std::string::npos) << c.text << "\n" << r.output;
      EXPECT_EQ(r.output.find("frame loop"), std::string::npos) << r.output;
    }
  }
  // The build's own steps read no config file.
  auto steps = Run("demo-content --out '" + dir + "/content'");
  EXPECT_EQ(steps.status, 0) << steps.output;
}

TEST_F(ConfigFileUse, TheHelpSaysWhereTheFileIs) {
  for (const std::string& args : {std::string("--help"), std::string("run --help")}) {
    auto r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("config file: " + ConfigPath()), std::string::npos) << r.output;
  }
  auto noXdg = skyloft::testing::RunCommand("env -u XDG_CONFIG_HOME HOME=/home/someone " +
                                            skyloft::testing::InstallerCommand() + " run --help");
  EXPECT_NE(noXdg.output.find("/home/someone/.config/skyloft-installer/config.ini"), std::string::npos)
      << noXdg.output;
}

}  // namespace
