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

using testing::CatalogueText;

// A name is refused when it is missing, empty, one of the two dot entries, or holds a slash, a
// backslash or a NUL. The NUL case passes its length, 7, because a string built from the bare
// literal would stop after "a".
TEST(PackageFileName, OnlyAPlainNameIsAPath) {
  using Text = std::optional<std::string>;
  for (const Text& bad : {Text(), Text(""), Text("."), Text(".."), Text("a/b.apk"), Text("../x.apk"),
                          Text("/tmp/x.apk"), Text("..\\x.apk"), Text(std::string("a\0b.apk", 7))}) {
    EXPECT_FALSE(InstallMgr::IsPlainFileName(bad)) << bad.value_or("(none)");
  }
  // Dots are fine as part of a longer name. Only "." and ".." as whole names mean a folder.
  for (const char* good : {"forest.apk", "...apk", "a..b", "Forest Lake.apk", ".hidden"}) {
    EXPECT_TRUE(InstallMgr::IsPlainFileName(std::string(good))) << good;
  }
}

TEST(PackageFileName, OnlyAnApkOtherThanTheInstallersOwnIsAPackageFile) {
  using Text = std::optional<std::string>;
  // Each name is paired with a part of the message it must produce, so a name refused for the
  // wrong reason fails the test as well.
  const std::vector<std::pair<Text, std::string>> bad = {
      {Text("../x.apk"), "not a plain file name"},
      {Text("analytics.jsonl"), "does not end in \".apk\""},
      {Text("settings.sqlite"), "does not end in \".apk\""},
      {Text("Forest.APK"), "does not end in \".apk\""},
      {Text("forest.apk.part"), "does not end in \".apk\""},
      {Text(".apk"), "has no name before \".apk\""},
      {Text("installer.apk"), "is the installer's own file"},
  };
  for (const auto& [name, problem] : bad) {
    EXPECT_FALSE(InstallMgr::IsPackageFileName(name)) << *name;
    EXPECT_NE(InstallMgr::PackageFileNameProblem(name).find(problem), std::string::npos)
        << *name << ": " << InstallMgr::PackageFileNameProblem(name);
  }
  // The ending and the installer's own name are compared by exact case and as a whole, so
  // "Installer.apk" and "my installer.apk" pass. In "..apk" a single dot stands before the ending,
  // which is enough of a name.
  for (const char* good : {"forest.apk", "..apk", "Installer.apk", "my installer.apk", "a.apk"}) {
    EXPECT_TRUE(InstallMgr::IsPackageFileName(std::string(good))) << good;
  }
}

class FileNamesTest : public testing::InstallerWorld {};

TEST_F(FileNamesTest, ANameOfTheAppsOwnFilesIsNeitherDownloadedNorInstalledNorDeleted) {
  // The app's own files in the data folder, as a catalogue might name them.
  StartServer();
  // The server really holds files under the first three names. A request for one of them could
  // therefore succeed, and an empty request list shows that none was sent.
  engine::fs::CreateDirectories(serverRoot + "/packages/environmentapks");
  const std::string ownEvents = "{\"event\":\"earlier\"}\n", ownBuild = "the installer's own build";
  engine::fs::WriteAllText(dataDir + "/analytics.jsonl", ownEvents);
  engine::fs::WriteAllText(dataDir + "/installer.apk", ownBuild);
  for (const char* name : {"analytics.jsonl", "settings.sqlite", "installer.apk"}) {
    engine::fs::WriteAllText(serverRoot + "/packages/environmentapks/" + name, "server bytes");
  }
  OpenDevice({{"installSeconds", 0.5}}, CatalogueText({{0,
                                                        {{1, "analytics.jsonl", "com.environment.one", 0},
                                                         {2, "settings.sqlite", "com.environment.two", 0},
                                                         {3, "installer.apk", "com.environment.three", 0},
                                                         {4, ".apk", "com.environment.four", 0}}}}));
  GameMgr::Instance().Start();
  auto& mgr = InstallMgr::Instance();
  mgr.DownloadAll();
  // The refusal happens inside DownloadAll, before any frame runs, and the count of 0 below shows
  // that refused packages hold no download slot.
  for (int32_t id = 1; id <= 4; ++id) {
    EXPECT_EQ(mgr.stateDic.at(id).stateType, StateType::DownloadError) << id;
  }
  EXPECT_EQ(mgr.curDownloadCount, 0);
  // Gives a request that was merely queued the frames it would need to reach the server.
  Frames(5);
  EXPECT_TRUE(ServerRequests().empty());

  // Queued for installation anyway, none is handed to the host; a stray
  // result for the last one taken deletes nothing and marks nothing installed.
  mgr.Install(1);
  // Queued after package 1, so this is the last one taken. The result sent below would apply to
  // "installer.apk", the file that must not be deleted.
  mgr.Install(3);
  Frames(3);
  EXPECT_EQ(mgr.stateDic.at(1).stateType, StateType::InstallError);
  EXPECT_EQ(mgr.stateDic.at(3).stateType, StateType::InstallError);
  EXPECT_TRUE(HostCalls("installApk").empty());
  // No install was handed to the host, so this success answers nothing. The state must stay at
  // InstallError and not turn into installed.
  mgr.OnInstallDone("true");
  engine::FrameLoop::Main().RunFor(3);
  EXPECT_EQ(mgr.stateDic.at(3).stateType, StateType::InstallError);
  ASSERT_TRUE(engine::fs::FileExists(dataDir + "/installer.apk"));
  EXPECT_EQ(engine::fs::ReadAllText(dataDir + "/installer.apk"), ownBuild);
  ASSERT_TRUE(engine::fs::FileExists(dataDir + "/analytics.jsonl"));
  // A search limited to position 0 tests for a prefix. The app may add events of its own to this
  // file, so the earlier text must still open it, while the installer's build above must be
  // unchanged to the byte.
  EXPECT_EQ(engine::fs::ReadAllText(dataDir + "/analytics.jsonl").rfind(ownEvents, 0), 0u);
}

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
  // Loads the catalogue without GameMgr's Start, so no installer routine is running until the test
  // starts one below.
  mgr.InitData();
  // The eight entries are all kept on loading. The bad names are therefore refused by the download
  // and not filtered out earlier.
  ASSERT_EQ(mgr.ListScenes().size(), 8u);
  // Taken after InitData, so files written while loading do not count as a change.
  const auto before = engine::fs::ListFiles(dataDir);

  mgr.DownloadAll();
  for (int32_t id = 1; id <= 8; ++id) {
    SCOPED_TRACE(id);
    const StateInfo& state = mgr.stateDic.at(id);
    EXPECT_EQ(state.stateType, StateType::DownloadError);
    // The reason is stored with the state. Package 8 has an address but no file name, and it fails
    // with the same text as the others.
    EXPECT_NE(state.downloadErrorMsg.value_or("").find("not a plain file name"), std::string::npos);
  }
  EXPECT_EQ(mgr.curDownloadCount, 0);
  // A refused package leaves neither a running task nor a place in the queue behind.
  EXPECT_TRUE(mgr.downloadTaskDic.empty());
  EXPECT_TRUE(mgr.downloadQueue.empty());
  Frames(5);
  EXPECT_EQ(engine::fs::ListFiles(dataDir), before);
  // This path lies beside the data folder, where the listing compared above would not show it, so
  // it is checked by itself.
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/../escape.apk"));

  // Nor is such a package handed to the host when it is queued anyway.
  GameMgr::Instance().running = true;
  MyFramework::TaskMgr::Run(mgr.AutoInstall());
  // Package 4 is the one named "../escape.apk". After its refusal isInstalling is false again, so
  // it does not hold up packages queued behind it.
  mgr.Install(4);
  Frames(2);
  EXPECT_EQ(mgr.stateDic.at(4).stateType, StateType::InstallError);
  EXPECT_FALSE(mgr.isInstalling);
  EXPECT_TRUE(HostCalls("installApk").empty());
}

}  // namespace
}  // namespace skyloft
