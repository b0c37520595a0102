// The built executable run with --adb against the stand-in adb, headless
// with a script, the content server on loopback: the road of one package
// onto the headset and back into the main app, and a self-update after which
// the desktop app checks again and opens the list.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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

// The stand-in adb processes of this test's headset that are still alive.
std::vector<int> StandInsOf(const std::string& headsetDir) {
  std::vector<int> pids;
  const std::string mark = "STAND_IN_ADB_DEVICE=" + headsetDir;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    if (line.find(") Z ") != std::string::npos) continue;  // ended, not yet reaped
    std::istringstream vars(env);
    for (std::string var; std::getline(vars, var, '\0');) {
      if (var == mark) {
        pids.push_back(std::stoi(name));
        break;
      }
    }
  }
  return pids;
}

TEST_F(HeadsetRunTest, CtrlCDuringAHungStartEndsTheAppAndTheAdbItRuns) {
  SetHeadset("hang", "all");  // adb devices answers; every query then hangs
  StartServer();
  // Ctrl-C to the app alone (as "kill -INT" does): a terminal would send it
  // to the hung adb as well.
  const std::string cmd = "cd '" + root + "' && { STAND_IN_ADB_DEVICE='" + headsetDir + "' SKYLOFT_ADB='" +
                          STAND_IN_ADB + "' " + testing::InstallerCommand() + " run --adb --headless --data '" +
                          dataDir + "' --server " + server->BaseUrl() + " > run.out 2>&1 & app=$!; " +
                          "for i in $(seq 100); do [ $(wc -l < '" + headsetDir +
                          "/calls.log' 2>/dev/null || echo 0) -ge 2 ] && break; sleep 0.1; done; sleep 0.3; " +
                          "kill -INT $app; wait $app; echo \"status $?\"; }";
  const auto started = std::chrono::steady_clock::now();
  auto r = testing::RunCommand(cmd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_NE(r.output.find("status 130"), std::string::npos) << r.output << engine::fs::ReadAllText(root + "/run.out");
  // At once, not after the queries' time limits.
  EXPECT_LT(seconds, 10) << engine::fs::ReadAllText(root + "/run.out");
  std::vector<int> left;
  for (int i = 0; i < 50; ++i) {
    left = StandInsOf(headsetDir);
    if (left.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(left.empty()) << left.size() << " stand-in adb left running";
  for (int pid : left) ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace skyloft
