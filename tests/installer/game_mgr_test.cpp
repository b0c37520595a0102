#include <gtest/gtest.h>

#include <string>

#include "core/cache_files.h"
#include "installer/game_mgr.h"
#include "core/string_dic.h"
#include "engine/android/android_bridge.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/loop/frame_loop.h"
#include "sim/device/simulated_device.h"
#include "support/engine_test.h"

namespace {

TEST(GameMgrWriteFailureHint, PutsTheReasonBeforeWhatCouldNotBeWritten) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cannot replace /data/User/StateDic.data: No space left on device",
       "No space left on device (cannot replace /data/User/StateDic.data)"},
      {"/data/User/SceneDic.data not saved: cannot replace /data/User/SceneDic.data: Is a directory",
       "Is a directory (/data/User/SceneDic.data not saved: cannot replace /data/User/SceneDic.data)"},
      {"filesystem error: cannot create directories: Not a directory [/data/Log]",
       "Not a directory (filesystem error: cannot create directories [/data/Log])"},
      // Nothing to move: no reason after a colon, or a path where it would be.
      {"disk full", "disk full"},
      {"cannot open: /data/x", "cannot open: /data/x"},
  };
  for (const auto& [message, hint] : cases) EXPECT_EQ(skyloft::GameMgr::ReasonFirst(message), hint) << message;
}

using skyloft::GameMgr;

class GameMgrTest : public skyloft::testing::EngineTest {
 protected:
  void Touch(const std::string& rel) {
    std::string path = dataDir + "/" + rel;
    // Names such as "sub/inner.apk" need their folder first, as the write below is given only the
    // file path.
    engine::fs::CreateDirectories(engine::fs::DirectoryName(path));
    engine::fs::WriteAllText(path, "x");
  }
  bool Exists(const std::string& rel) { return engine::fs::FileExists(dataDir + "/" + rel); }
};

TEST_F(GameMgrTest, QuitDeletesExactlyTheApkFilesDirectlyInTheDataFolder) {
  // The installer that Start begins asks the device about the main app, and
  // its panel comes from the app's own asset packages.
  engine::Paths::SetStreamingAssetsPath(SKYLOFT_DEFAULT_ASSETS);
  engine::android::Player::SetCurrentActivity(skyloft::sim::SimulatedDevice::Open(dataDir + "/device"));
  GameMgr::Instance().Start();
  EXPECT_TRUE(GameMgr::Instance().running);
  for (const char* f : {"forest.apk", "installer.apk", "partial.apk", "CAPS.APK", "mixed.Apk", "notes.txt",
                        "archive.apk.bak", "sub/inner.apk", "User/SceneDic.data"}) {
    // The list mixes files Quit must delete with near misses: an upper-case ending, ".apk" in the
    // middle of a name, and a package one folder down.
    Touch(f);
  }
  GameMgr::Instance().Quit();
  EXPECT_FALSE(GameMgr::Instance().running);
  EXPECT_TRUE(engine::FrameLoop::Main().QuitRequested());
  // The installer's own "installer.apk" goes too: Quit looks at the ending and makes no exception
  // for names.
  for (const char* gone : {"forest.apk", "installer.apk", "partial.apk"}) EXPECT_FALSE(Exists(gone)) << gone;
  for (const char* kept : {"CAPS.APK", "mixed.Apk", "notes.txt", "archive.apk.bak", "sub/inner.apk",
                           "User/SceneDic.data"}) {
    EXPECT_TRUE(Exists(kept)) << kept;
  }
  // The device keeps its files under this test's data folder, so it must not stay the current
  // activity for a later test.
  engine::android::Player::SetCurrentActivity(nullptr);
}

TEST_F(GameMgrTest, AQuitWhoseSaveFailsStillDeletesThePackageFilesAndEnds) {
  engine::Paths::SetStreamingAssetsPath(SKYLOFT_DEFAULT_ASSETS);
  engine::android::Player::SetCurrentActivity(skyloft::sim::SimulatedDevice::Open(dataDir + "/device"));
  // Folders where the stored states and the settings should be.
  engine::fs::CreateDirectories(dataDir + "/User/StateDic.data");
  GameMgr::Instance().Start();
  // Written after Start and before Quit, so its absence later is the work of the deletion that
  // follows the failed save.
  Touch("forest.apk");
  skyloft::testing::ConsoleCapture console;
  EXPECT_NO_THROW(GameMgr::Instance().Quit());
  // The failure is logged with the path that could not be written and does not leave Quit as an
  // exception, so the steps after the save still run.
  EXPECT_TRUE(console.Contains(dataDir + "/User/StateDic.data", engine::LogType::Error));
  EXPECT_FALSE(Exists("forest.apk"));
  EXPECT_TRUE(engine::FrameLoop::Main().QuitRequested());
  // The folder in the way is still there: the save does not clear it to make room for its file.
  EXPECT_TRUE(engine::fs::DirectoryExists(dataDir + "/User/StateDic.data"));
  engine::android::Player::SetCurrentActivity(nullptr);
}

TEST_F(GameMgrTest, StringTableAndCacheFilesFollowTheLaunchSettings) {
  // Read from the settings rather than written out, so the expected addresses hold for whichever
  // server the launch names.
  const std::string base = engine::LaunchSettings::ContentServer();
  EXPECT_EQ(skyloft::StringDic::Get(1), base + "/packages/environmentapks/");
  EXPECT_EQ(skyloft::StringDic::Get(2), base + "/assets/package_installer/");
  EXPECT_EQ(skyloft::StringDic::Get(3), base + "/assets/package_installer/dev/");
  // Entry 0 is a fixed device path and does not depend on the content server. An id without an
  // entry, such as 4, gives no text instead of an empty one.
  EXPECT_EQ(skyloft::StringDic::Get(0),
            "/storage/emulated/0/Android/data/com.corvel.skyloft/files/InstallSceneCahce/InstallList.data");
  EXPECT_EQ(skyloft::StringDic::Get(4), std::nullopt);
  EXPECT_EQ(skyloft::CacheFiles::CacheList(),
            (std::vector<std::string>{dataDir + "/User/SceneDic.data", dataDir + "/User/StateDic.data"}));
  EXPECT_TRUE(skyloft::InitDataConfig::dataConfig().empty());
}

}  // namespace
