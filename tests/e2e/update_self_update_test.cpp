// The self-update against the content server on loopback and the simulated
// device: the version check, the notes, the cache files of a forced update,
// the download of the new build and its installation by the host.
#include <gtest/gtest.h>

#include "installer/game_mgr.h"
#include "core/global_config.h"
#include "engine/io/file_system.h"
#include "engine/io/settings.h"
#include "installer/installer_world.h"
#include "update/update_mgr.h"

namespace skyloft {
namespace {

// The tests drive one update check from the outside: version files go into the server's folder,
// Begin opens a simulated device at a chosen app version, and Update is called. Frames then run
// until the server's requests, the console or the host's calls show how far the check has come.
// SelfUpdate is called only after the notes have been asked for, because the build's file name
// contains the version the check has read. The managers, the settings and the development switch
// are shared by the whole process, so what one step leaves in them is seen by the next.
class SelfUpdateTest : public testing::InstallerWorld {
 protected:
  void TearDown() override {
    // The switch is static and outlives the fixture. Resetting it here also covers a test that
    // left early through a failed ASSERT, so later tests look in the release folder again.
    GlobalConfig::dev_enable = false;
    InstallerWorld::TearDown();
  }

  // The server's version document and notes in the release (or dev) folder.
  void Publish(const std::string& versionJson, const std::string& notes = "<b>New</b> things",
               const std::string& folder = "/assets/package_installer/") {
    // The folder is joined by plain concatenation, so it has to begin and end with a slash.
    engine::fs::WriteAllText(serverRoot + folder + "Version.json", versionJson);
    engine::fs::WriteAllText(serverRoot + folder + "UpdateContent.txt", notes);
  }
  // Starts the server and a device whose app has `appVersion`; the main
  // app's catalogue is empty.
  void Begin(const std::string& appVersion, nlohmann::ordered_json settings = nlohmann::ordered_json::object()) {
    // A test may call Begin several times, as the loop over cases does; the server from the first
    // call is kept.
    if (!server) StartServer();
    settings["versionName"] = appVersion;
    settings["installSeconds"] = 1;
    OpenDevice(settings);
  }
  UpdateMgr& Mgr() { return UpdateMgr::Instance(); }
  bool Started() { return GameMgr::Instance().running; }
  // Runs frames until the server has answered `path`.
  bool RunUntilAsked(const std::string& path) {
    return RunUntil([&] { return ServerWasAskedFor(path); });
  }
  void WriteCacheFiles() {
    engine::fs::CreateDirectories(dataDir + "/User");
    engine::fs::WriteAllText(dataDir + "/User/SceneDic.data", "x");
    engine::fs::WriteAllText(dataDir + "/User/StateDic.data", "x");
  }
  bool CacheFilesExist() {
    // True while either file is left, so a false result proves that both are gone.
    return engine::fs::FileExists(dataDir + "/User/SceneDic.data") ||
           engine::fs::FileExists(dataDir + "/User/StateDic.data");
  }
};

TEST_F(SelfUpdateTest, EqualVersionsStartTheAppInTheSameStep) {
  Publish(R"({"versionID": "1.4.0", "forceUpdate": false})");
  Begin("1.4.0");
  engine::fs::WriteAllText(dataDir + "/installer.apk", "left from an earlier update");
  engine::fs::WriteAllText(dataDir + "/installer.apk.validator", "\"its validator\"");
  Mgr().Update();
  // No frame has run since Update was called, so both leftovers are removed inside the call
  // itself, before any answer from the server.
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/installer.apk"));
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/installer.apk.validator"));
  ASSERT_TRUE(RunUntil([&] { return Started(); }));
  EXPECT_TRUE(ServerWasAskedFor("/assets/package_installer/Version.json"));
  // The app started in the step that read the version: no notes were asked for.
  Frames(5);
  EXPECT_FALSE(ServerWasAskedFor("/assets/package_installer/UpdateContent.txt"));
  EXPECT_EQ(engine::Settings::Instance().GetString(UpdateMgr::kVersionSetting, ""), "1.4.0");
}

TEST_F(SelfUpdateTest, ADifferentVersionFetchesTheNotesAndWaitsForTheUser) {
  // A lower remote version is an update all the same.
  Publish(R"({"versionID": "1.0.9"})");
  Begin("1.1.0");
  testing::ConsoleCapture console;
  Mgr().Update();
  ASSERT_TRUE(RunUntilAsked("/assets/package_installer/UpdateContent.txt"));
  Frames(3);
  EXPECT_FALSE(Started());
  EXPECT_EQ(Mgr().remoteVersion.versionID, "1.0.9");
  // The document has no forceUpdate entry; a missing one reads as false.
  EXPECT_FALSE(Mgr().remoteVersion.forceUpdate);
  EXPECT_TRUE(console.Contains("local version code:1.1.0", engine::LogType::Log));
  EXPECT_TRUE(console.Contains("remote version code:1.0.9", engine::LogType::Log));
  EXPECT_TRUE(console.Contains("<color=#2AFF00>getting update content</color>", engine::LogType::Log));
  // The stored version is the app's own 1.1.0, not the remote 1.0.9.
  EXPECT_EQ(engine::Settings::Instance().GetString(UpdateMgr::kVersionSetting, ""), "1.1.0");
}

TEST_F(SelfUpdateTest, OnlyAForcedUpdateToANewVersionClearsTheCacheFiles) {
  struct Case {
    const char* what;
    std::string stored;  // the stored "Version"; empty: none
    std::string versionJson;
    bool cleared;
  };
  // What counts is the stored version against the remote one, not the app's. In the last case the
  // app is 1.0 and the remote 2.0, yet the files stay because 2.0 is already stored.
  const std::vector<Case> cases = {
      {"first check, forced", "", R"({"versionID": "2.0", "forceUpdate": true})", true},
      {"stored version differs, forced", "1.0", R"({"versionID": "2.0", "forceUpdate": true})", true},
      {"stored version differs, not forced", "1.0", R"({"versionID": "2.0", "forceUpdate": false})", false},
      {"stored version equals the remote one, forced", "2.0", R"({"versionID": "2.0", "forceUpdate": true})",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ResetEngine();
    Publish(c.versionJson);
    Begin("1.0");
    auto& settings = engine::Settings::Instance();
    if (c.stored.empty()) {
      // The key is deleted rather than set to an empty text, so the case covers a setting that
      // does not exist.
      settings.DeleteKey(UpdateMgr::kVersionSetting);
    } else {
      settings.SetString(UpdateMgr::kVersionSetting, c.stored);
    }
    settings.Save();
    WriteCacheFiles();
    // The server lives on from case to case. With the previous case's request for the notes still
    // recorded, the wait below would end at once and the cache files would be looked at too early.
    ClearServerRequests();
    Mgr().Update();
    ASSERT_TRUE(RunUntilAsked("/assets/package_installer/UpdateContent.txt"));
    EXPECT_EQ(CacheFilesExist(), !c.cleared);
  }
}

TEST_F(SelfUpdateTest, AFailedCheckStartsNothingAndARetryRunsItAgain) {
  Begin("1.0");  // nothing published: Version.json answers 404
  testing::ConsoleCapture console;
  Mgr().Update();
  ASSERT_TRUE(RunUntil([&] { return console.Contains("HTTP/1.1 404 Not Found", engine::LogType::Error); }));
  Frames(3);
  EXPECT_FALSE(Started());
  // A failed check stores no version, so the next one still counts as the first.
  EXPECT_EQ(engine::Settings::Instance().GetString(UpdateMgr::kVersionSetting, ""), "");

  Publish(R"({"versionID": "1.0"})");
  // The same manager and device are used again; a second call to Update is all a retry takes.
  Mgr().Update();
  ASSERT_TRUE(RunUntil([&] { return Started(); }));
}

TEST_F(SelfUpdateTest, SelfUpdateDownloadsTheBuildAndTheHostInstallsIt) {
  Publish(R"({"versionID": "2.0", "forceUpdate": true})");
  testing::WritePackageFile(serverRoot + "/assets/package_installer/skyloft_installer_release_2.0.apk",
                            "com.corvel.skyloft.installer", "2.0", 200'000);
  Begin("1.0");
  Mgr().Update();
  ASSERT_TRUE(RunUntilAsked("/assets/package_installer/UpdateContent.txt"));
  // The check was forced with no version stored, so it has already cleared such files. Writing
  // them only now shows that SelfUpdate's own path removes them too.
  WriteCacheFiles();
  Mgr().SelfUpdate();
  ASSERT_TRUE(RunUntil([&] { return !HostCalls("installSelf").empty(); }));
  const std::string file = dataDir + "/installer.apk";
  EXPECT_EQ(HostCalls("installSelf"), (std::vector<std::string>{"installSelf \"" + file + "\""}));
  EXPECT_EQ(engine::fs::FileLength(file),
            engine::fs::FileLength(serverRoot + "/assets/package_installer/skyloft_installer_release_2.0.apk"));
  EXPECT_FALSE(CacheFilesExist());
  // The host installs it; the app's version changes from the next start.
  engine::FrameLoop::Main().RunFor(1.5);
  // The 1.5 seconds outlast the one second Begin sets for an installation, so it is finished
  // before the device is opened again and its version read.
  ReopenDevice();
  EXPECT_EQ(device->Settings().versionName, std::optional<std::string>("2.0"));
  EXPECT_EQ(HostCalls("installSelf").size(), 1u);
  EXPECT_FALSE(Started());
}

TEST_F(SelfUpdateTest, AnInstallationThatFailsIsStartedAgainTwiceThenGivenUp) {
  Publish(R"({"versionID": "2.0"})");
  // Not a package the device can install: it answers "false" every time.
  engine::fs::WriteAllText(serverRoot + "/assets/package_installer/skyloft_installer_release_2.0.apk", "broken");
  Begin("1.0");
  Mgr().Update();
  ASSERT_TRUE(RunUntilAsked("/assets/package_installer/UpdateContent.txt"));
  Mgr().SelfUpdate();
  ASSERT_TRUE(RunUntil([&] { return !HostCalls("installSelf").empty(); }));
  engine::FrameLoop::Main().RunFor(6);
  // One first start and two repeats make three. The six seconds leave time for the repeats and let
  // a surplus call show up.
  EXPECT_EQ(HostCalls("installSelf").size(), 3u);
}

TEST_F(SelfUpdateTest, TheDevelopmentBuildUsesTheDevelopmentFolderAndName) {
  GlobalConfig::dev_enable = true;
  Publish(R"({"versionID": "3.1"})", "dev notes", "/assets/package_installer/dev/");
  testing::WritePackageFile(serverRoot + "/assets/package_installer/dev/skyloft_installer_dev_3.1.apk",
                            "com.corvel.skyloft.installer", "3.1", 1000);
  Begin("3.0");
  Mgr().Update();
  ASSERT_TRUE(RunUntilAsked("/assets/package_installer/dev/UpdateContent.txt"));
  Mgr().SelfUpdate();
  ASSERT_TRUE(RunUntil([&] { return !HostCalls("installSelf").empty(); }));
  // In development mode both parts of the path change: the folder gains dev/, and the file name
  // has dev where the release build has release.
  EXPECT_TRUE(ServerWasAskedFor("/assets/package_installer/dev/skyloft_installer_dev_3.1.apk"));
  EXPECT_FALSE(ServerWasAskedFor("/assets/package_installer/Version.json"));
}

}  // namespace
}  // namespace skyloft
