// The built executable run with --adb against the stand-in adb, headless
// with a script, the content server on loopback: the road of one package
// onto the headset and back into the main app, and a self-update after which
// the desktop app checks again and opens the list.
#include <gtest/gtest.h>

#include "adb/headset_world.h"
#include "e2e/screens_app_run.h"

namespace skyloft {
namespace {

class HeadsetRunTest : public testing::AppRunTest {
 protected:
  void SetUp() override {
    AppRunTest::SetUp();
    headsetDir = root + "/headset";
    engine::fs::CreateDirectories(headsetDir + "/files");
  }
  void SetHeadset(const std::string& file, const std::string& text) {
    const std::string path = headsetDir + "/" + file;
    engine::fs::CreateDirectories(engine::fs::DirectoryName(path));
    engine::fs::WriteAllText(path, text);
  }
  Result RunOnHeadset(const std::string& script) {
    if (!server) StartServer();
    const std::string file = root + "/headset.script";
    engine::fs::WriteAllText(file, script);
    auto run = testing::RunCommand("cd '" + root + "' && STAND_IN_ADB_DEVICE='" + headsetDir + "' SKYLOFT_ADB='" +
                                   STAND_IN_ADB + "' " + testing::InstallerCommand() + " run --adb --headless --data '" +
                                   dataDir + "' --server " + server->BaseUrl() + " --script '" + file + "' 2>&1");
    return Result{run.status, run.output};
  }
  int ShellLinesStarting(const std::string& start) {
    int n = 0;
    for (auto& l : testing::ReadLines(headsetDir + "/shell.log")) n += l.rfind(start, 0) == 0;
    return n;
  }
  bool Called(const std::vector<std::string>& args) {
    for (auto& line : testing::ReadLines(headsetDir + "/calls.log")) {
      if (nlohmann::json::parse(line).get<std::vector<std::string>>() == args) return true;
    }
    return false;
  }
  std::string headsetDir;
};

TEST_F(HeadsetRunTest, OnePackageOntoTheHeadsetAndBackIntoTheMainApp) {
  SetHeadset(std::string("files") + testing::kCataloguePath, Catalogue(1));
  SetHeadset("packages", "com.corvel.skyloft\ncom.corvel.skyloft.installer " SKYLOFT_VERSION "\n");
  Result r = RunOnHeadset(R"(wait-for BtnGotIt_Guidence 30
tap BtnGotIt_Guidence
wait 0.6
tap-row ListInstall 0 BtnDownload
wait-until 1 InstallDone 30
tap BtnTurnToMain
wait 3
quit
)");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Called({"-s", "SKY0001", "install", "-r", dataDir + "/pkg1.apk"}));
  EXPECT_NE(engine::fs::ReadAllText(headsetDir + "/packages").find("com.environment.p1 1.0"), std::string::npos);
  EXPECT_EQ(ShellLinesStarting("monkey -p com.corvel.skyloft -c android.intent.category.LAUNCHER 1"), 1);
  // Read at the start and again for the reload after the hand-off.
  EXPECT_GE(ShellLinesStarting(std::string("cat ") + testing::kCataloguePath), 2);
  // The app quit: the package file is gone from the data folder.
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/pkg1.apk"));
}

TEST_F(HeadsetRunTest, AfterASelfUpdateTheAppChecksAgainAndOpensTheList) {
  ServeVersion("9.0.0", true);
  ServePackage("assets/package_installer/skyloft_installer_release_9.0.0.apk", "com.corvel.skyloft.installer",
               "9.0.0", 20'000);
  SetHeadset(std::string("files") + testing::kCataloguePath, Catalogue(1));
  SetHeadset("packages", "com.corvel.skyloft\ncom.corvel.skyloft.installer 8.0.0\n");
  Result r = RunOnHeadset(R"(wait-for BtnUpdate 30
tap BtnUpdate
wait-for BtnGotIt_Guidence 30
quit
)");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Called({"-s", "SKY0001", "install", "-r", dataDir + "/installer.apk"}));
  EXPECT_NE(engine::fs::ReadAllText(headsetDir + "/packages").find("com.corvel.skyloft.installer 9.0.0"),
            std::string::npos);
  auto logs = engine::fs::ListFiles(dataDir + "/Log");
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = engine::fs::ReadAllText(logs[0]);
  EXPECT_NE(log.find("local version code:8.0.0"), std::string::npos) << log;
  EXPECT_NE(log.find("local version code:9.0.0"), std::string::npos) << log;
  EXPECT_NE(log.find("already the latest version"), std::string::npos) << log;
}

}  // namespace
}  // namespace skyloft
