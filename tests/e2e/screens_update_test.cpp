// The forced update: the notes without a way around them, the download and
// the new build handed to the device, and the installer never started.
#include <gtest/gtest.h>

#include "screens_app_run.h"

namespace skyloft {
namespace {

class ScreensUpdateTest : public testing::AppRunTest {};

TEST_F(ScreensUpdateTest, AForcedUpdateCanOnlyBeInstalled) {
  ServeVersion("9.0.0", true);
  ServePackage("assets/package_installer/skyloft_installer_release_9.0.0.apk", "com.corvel.skyloft.installer",
               "9.0.0", 200'000);
  WriteDevice({{"mainApp", true}}, Catalogue(2));
  Result r = Run(R"(wait-for BtnUpdate 30
wait 0.5
tap BtnCancel
wait 1
screenshot forced.png
tap BtnUpdate
wait-for ImgInstall 30
wait 1.5
)");
  ASSERT_EQ(r.status, 0) << r.output;
  // "Later" did nothing: the installer never started.
  EXPECT_TRUE(HostCalls("getSceneList").empty());
  EXPECT_EQ(HostCalls("installSelf"), std::vector<std::string>{"installSelf \"" + dataDir + "/installer.apk\""});
  EXPECT_EQ(Device().at("versionName"), "9.0.0");
  // The update frame stayed up after the tap on "Later": its card shows.
  EXPECT_EQ(Pixel("forced.png", 640, 130), 0x171C23u);
}

}  // namespace
}  // namespace skyloft
