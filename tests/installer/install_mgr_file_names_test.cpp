// A package file name comes from the main app's catalogue and becomes a path
// in the persistent data folder; only a plain file name may.
#include <gtest/gtest.h>

#include "installer/game_mgr.h"
#include "core/task_mgr.h"
#include "engine/io/file_system.h"
#include "installer/install_mgr.h"
#include "installer/installer_world.h"

namespace skyloft {
namespace {

TEST(PackageFileName, OnlyAPlainNameIsAPath) {
  using Text = std::optional<std::string>;
  for (const Text& bad : {Text(), Text(""), Text("."), Text(".."), Text("a/b.apk"), Text("../x.apk"),
                          Text("/tmp/x.apk"), Text("..\\x.apk"), Text(std::string("a\0b.apk", 7))}) {
    EXPECT_FALSE(InstallMgr::IsPlainFileName(bad)) << bad.value_or("(none)");
  }
  for (const char* good : {"forest.apk", "...apk", "a..b", "Forest Lake.apk", ".hidden"}) {
    EXPECT_TRUE(InstallMgr::IsPlainFileName(std::string(good))) << good;
  }
}

class FileNamesTest : public testing::InstallerWorld {};

TEST_F(FileNamesTest, APackageWithoutAPlainNameFailsItsDownloadAndTouchesNoFile) {
  // JSON texts of the names: "", ".", "..", "../escape.apk", "sub/x.apk",
  // "..\\x.apk", a NUL inside, and no name at all.
  OpenDevice({}, R"({"installDic": {"0": {
      "1": {"type": 0, "id": 1, "apkName": ""},
      "2": {"type": 0, "id": 2, "apkName": "."},
      "3": {"type": 0, "id": 3, "apkName": ".."},
      "4": {"type": 0, "id": 4, "apkName": "../escape.apk"},
      "5": {"type": 0, "id": 5, "apkName": "sub/x.apk"},
      "6": {"type": 0, "id": 6, "apkName": "..\\x.apk"},
      "7": {"type": 0, "id": 7, "apkName": "a\u0000b.apk"},
      "8": {"type": 1, "id": 8, "url": "http://127.0.0.1:1/none.apk"}}}})");
  auto& mgr = InstallMgr::Instance();
  mgr.InitData();
  ASSERT_EQ(mgr.ListScenes().size(), 8u);
  const auto before = engine::fs::ListFiles(dataDir);

  mgr.DownloadAll();
  for (int32_t id = 1; id <= 8; ++id) {
    SCOPED_TRACE(id);
    const StateInfo& state = mgr.stateDic.at(id);
    EXPECT_EQ(state.stateType, StateType::DownloadError);
    EXPECT_NE(state.downloadErrorMsg.value_or("").find("not a plain file name"), std::string::npos);
  }
  EXPECT_EQ(mgr.curDownloadCount, 0);
  EXPECT_TRUE(mgr.downloadTaskDic.empty());
  EXPECT_TRUE(mgr.downloadQueue.empty());
  Frames(5);
  EXPECT_EQ(engine::fs::ListFiles(dataDir), before);
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/../escape.apk"));

  // Nor is such a package handed to the host when it is queued anyway.
  GameMgr::Instance().running = true;
  MyFramework::TaskMgr::Run(mgr.AutoInstall());
  mgr.Install(4);
  Frames(2);
  EXPECT_EQ(mgr.stateDic.at(4).stateType, StateType::InstallError);
  EXPECT_FALSE(mgr.isInstalling);
  EXPECT_TRUE(HostCalls("installApk").empty());
}

}  // namespace
}  // namespace skyloft
