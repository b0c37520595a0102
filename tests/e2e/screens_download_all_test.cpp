// Download all: every package downloaded and installed one after the other,
// and the package files gone once the app quits.
#include <gtest/gtest.h>

#include <algorithm>

#include "screens_app_run.h"

namespace skyloft {
namespace {

class ScreensDownloadAllTest : public testing::AppRunTest {};

TEST_F(ScreensDownloadAllTest, EveryPackageIsInstalledAndNoPackageFileStays) {
  WriteDevice({{"mainApp", true}, {"installed", {"com.environment.p2"}}}, Catalogue(4));
  Result r = Run(R"(wait-for BtnGotIt_Guidence 30
tap BtnGotIt_Guidence
wait 0.6
tap BtnDownloadAll
wait-until 1 InstallDone 60
wait-until 3 InstallDone 60
wait-until 4 InstallDone 60
screenshot done.png
quit
)");
  ASSERT_EQ(r.status, 0) << r.output;
  auto installed = Device().at("installed").get<std::vector<std::string>>();
  std::sort(installed.begin(), installed.end());
  EXPECT_EQ(installed, (std::vector<std::string>{"com.environment.p1", "com.environment.p2", "com.environment.p3",
                                                 "com.environment.p4"}));
  // Package 2 was installed already: it was not downloaded again.
  EXPECT_EQ(HostCalls("installApk").size(), 3u);
  for (const auto& file : engine::fs::ListFiles(dataDir)) EXPECT_NE(engine::fs::Extension(file), ".apk") << file;
  const auto events = Events();
  for (const char* e : {"download_success:1", "download_success:3", "download_success:4", "install_success:1",
                        "install_success:3", "install_success:4"}) {
    EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e;
  }
}

}  // namespace
}  // namespace skyloft
