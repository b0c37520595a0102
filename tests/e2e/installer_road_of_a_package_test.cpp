// One package from the tap on its download button to the installed package:
// the app started as at the end of the update check, the package file served
// by the content server on loopback, the device simulated.
#include <gtest/gtest.h>

#include "installer/game_mgr.h"
#include "engine/io/file_system.h"
#include "installer/install_mgr.h"
#include "installer/installer_world.h"

namespace skyloft {
namespace {

using testing::CatalogueText;

class RoadOfAPackageTest : public testing::InstallerWorld {};

TEST_F(RoadOfAPackageTest, FromTheTapToTheInstalledPackage) {
  ServePackage("forest.apk", "com.environment.forest", 300'000);
  StartServer(2'000'000);
  OpenDevice({{"installSeconds", 1}}, CatalogueText({{0, {{12, "forest.apk", "com.environment.forest", 0}}}}));
  GameMgr::Instance().Start();
  auto& mgr = InstallMgr::Instance();
  ASSERT_EQ(mgr.ListScenes().size(), 1u);
  const std::string file = dataDir + "/forest.apk";

  // 1-2. The tap: queued, and at once downloading in the free slot.
  mgr.Download(12);
  StateInfo& state = mgr.stateDic.at(12);
  EXPECT_EQ(state.stateType, StateType::Downloading);
  EXPECT_EQ(mgr.curDownloadCount, 1);
  ASSERT_TRUE(mgr.downloadTaskDic.contains(12));

  // 3-4. Progress rises frame by frame until the file is complete; then the
  // package waits for installation and the download's event is sent.
  std::vector<StateType> seen{state.stateType};
  std::vector<float> progress;
  auto watch = [&] {
    if (!mgr.stateDic.contains(12)) return;
    const StateInfo& s = mgr.stateDic.at(12);
    if (s.stateType != seen.back()) seen.push_back(s.stateType);
    if (s.stateType == StateType::Downloading && (progress.empty() || progress.back() != s.downloadingProgress)) {
      progress.push_back(s.downloadingProgress);
    }
  };
  ASSERT_TRUE(RunUntil([&] {
    watch();
    return state.stateType == StateType::InstallDone;
  }));
  EXPECT_EQ(seen, (std::vector<StateType>{StateType::Downloading, StateType::WaitForInstall, StateType::Installing,
                                          StateType::InstallDone}));
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), 0.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LT(progress.back(), 1.0f);
  EXPECT_EQ(state.downloadingProgress, 1.0f);
  EXPECT_EQ(mgr.curDownloadCount, 0);
  EXPECT_TRUE(mgr.downloadTaskDic.empty());

  // 5-6. The host was asked to install the downloaded file and installed it.
  EXPECT_EQ(HostCalls("installApk"), (std::vector<std::string>{"installApk \"" + file + "\""}));
  EXPECT_EQ(device->Settings().installed, (std::vector<std::string>{"com.environment.forest"}));
  EXPECT_TRUE(engine::fs::FileExists(deviceDir + "/apps/com.environment.forest.apk"));
  EXPECT_FALSE(mgr.isInstalling);
  EXPECT_EQ(AnalyticsEvents(), (std::vector<std::string>{"download_success:12", "install_success:12"}));
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/User/StateDic.data"));

  // The file goes two seconds after the result.
  const double result = Now();
  engine::FrameLoop::Main().RunFor(1.9);
  EXPECT_TRUE(engine::fs::FileExists(file));
  engine::FrameLoop::Main().RunFor(2.1 - (Now() - result));
  EXPECT_FALSE(engine::fs::FileExists(file));

  // The server was asked for the length, then for the whole file as a range.
  const auto requests = ServerRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("HEAD /packages/environmentapks/forest.apk 200", 0), 0u) << requests[0];
  EXPECT_NE(requests[1].find("GET /packages/environmentapks/forest.apk 206"), std::string::npos) << requests[1];

  // The next start lists the package as installed.
  GameMgr::Instance().Quit();
  testing::ResetEngine();
  ReopenDevice();
  GameMgr::Instance().Start();
  EXPECT_EQ(InstallMgr::Instance().stateDic.at(12).stateType, StateType::InstallDone);
}

}  // namespace
}  // namespace skyloft
