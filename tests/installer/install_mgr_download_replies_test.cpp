// Replies that are not the server's file, against the installer: for each
// case of the misbehaving servers' table, the package's row shows the
// failure's reason and nothing reaches the device's package installer, or
// the device installs exactly the server's file.
#include <gtest/gtest.h>

#include "download/download_recorder.h"
#include "engine/io/file_system.h"
#include "installer/game_mgr.h"
#include "installer/install_mgr.h"
#include "installer/installer_world.h"
#include "support/misbehaving_replies.h"

namespace skyloft {
namespace {

using testing::MisbehavingReplyCase;

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& c : testing::MisbehavingReplyCases("file", "changed", "pkg.apk")) names.push_back(c.name);
  return names;
}

class DownloadRepliesTest : public testing::InstallerWorld, public ::testing::WithParamInterface<std::string> {
 protected:
  InstallMgr& Mgr() { return InstallMgr::Instance(); }
  const StateInfo& State() { return Mgr().stateDic.at(1); }
};

TEST_P(DownloadRepliesTest, NothingButTheServersFileReachesTheInstaller) {
  // Two versions of one package, as the server has it before and after a
  // change.
  const std::string scratch = dataDir + "/scratch";
  testing::WritePackageFile(scratch + "/v1.apk", "com.environment.pkg", "1.0", 3000);
  testing::WritePackageFile(scratch + "/v2.apk", "com.environment.pkg", "2.0", 2000);
  const std::string file = testing::ReadFile(scratch + "/v1.apk"), changed = testing::ReadFile(scratch + "/v2.apk");
  std::optional<MisbehavingReplyCase> found;
  for (auto& c : testing::MisbehavingReplyCases(file, changed, "pkg.apk")) {
    if (c.name == GetParam()) found = c;
  }
  ASSERT_TRUE(found);
  const MisbehavingReplyCase& c = *found;
  testing::ScriptedHttpServer server(testing::CountingScript(c.script));

  OpenDevice({{"installSeconds", 0.1}},
             testing::CatalogueText({{0, {{1, "pkg.apk", "com.environment.pkg", 1, "", server.Url("/pkg.apk")}}}}));
  GameMgr::Instance().running = true;
  Mgr().Init();
  if (c.partial) {
    engine::fs::WriteAllText(Mgr().apkRoot + "pkg.apk", *c.partial);
    engine::fs::WriteAllText(Mgr().apkRoot + "pkg.apk.validator", testing::kFirstVersion);
  }
  auto expectFailedWith = [&](const std::string& reason) {
    ASSERT_TRUE(RunUntil([&] { return State().stateType == StateType::DownloadError; }))
        << static_cast<int>(State().stateType);
    EXPECT_NE(State().downloadErrorMsg.value_or("").find(reason), std::string::npos)
        << State().downloadErrorMsg.value_or("");
    EXPECT_TRUE(HostCalls("installApk").empty());
  };
  for (const std::string& reason : c.failures) {
    Mgr().Download(1);
    expectFailedWith(reason);
  }
  Mgr().Download(1);
  if (!c.finalError.empty() || !c.installerError.empty()) {
    expectFailedWith(c.installerError.empty() ? c.finalError : c.installerError);
    Frames(5);
    EXPECT_TRUE(HostCalls("installApk").empty());
    EXPECT_FALSE(engine::fs::FileExists(Mgr().apkRoot + "pkg.apk") &&
                 testing::ReadFile(Mgr().apkRoot + "pkg.apk").find("<html>") != std::string::npos);
    return;
  }
  ASSERT_TRUE(RunUntil([&] {
    return State().stateType == StateType::InstallDone || State().stateType == StateType::InstallError ||
           State().stateType == StateType::DownloadError;
  })) << static_cast<int>(State().stateType);
  ASSERT_EQ(State().stateType, StateType::InstallDone) << State().downloadErrorMsg.value_or("");
  EXPECT_EQ(HostCalls("installApk").size(), 1u);
  EXPECT_TRUE(testing::ReadFile(device->AppsFolder() + "/com.environment.pkg.apk") == c.result);
}

INSTANTIATE_TEST_SUITE_P(Servers, DownloadRepliesTest, ::testing::ValuesIn(CaseNames()), [](const auto& info) {
  std::string name;
  for (char ch : info.param) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

}  // namespace
}  // namespace skyloft
