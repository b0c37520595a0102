// Start-up with equal versions: the install list under the guidance message,
// and the guidance dismissed for good.
#include <gtest/gtest.h>

#include <filesystem>

#include "screens_app_run.h"

namespace skyloft {
namespace {

class ScreensStartupTest : public testing::AppRunTest {};

constexpr uint32_t kCardSurface = 0x171C23;
constexpr uint32_t kRowSurface = 0x1F2630;

TEST_F(ScreensStartupTest, EqualVersionsOpenTheListWithTheGuidanceOnTop) {
  WriteDevice({{"mainApp", true}}, Catalogue(3));
  // The list's quit button lies under the message: a tap there does not
  // reach it, and the script says so.
  Result covered = Run("wait-for BtnGotIt_Guidence 30\ntap BtnQuit\n");
  EXPECT_EQ(covered.status, 1) << covered.output;
  EXPECT_NE(covered.output.find("BtnQuit is covered by MessagePanel"), std::string::npos) << covered.output;
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(HostCalls("getSceneList").size() == 1u);
  std::filesystem::remove(deviceDir + "/host.log");

  Result r = Run(R"(wait-for BtnGotIt_Guidence 30
wait 0.5
screenshot start.png
tap BtnGotIt_Guidence
wait 0.6
tap BtnQuit
)");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Events(), std::vector<std::string>{"btn_quit_click"});
  EXPECT_TRUE(HostCalls("installSelf").empty());
  EXPECT_EQ(HostCalls("getSceneList").size(), 1u);
  // The message's card over the list, whose rows are dimmed by its backdrop.
  EXPECT_EQ(Pixel("start.png", 300, 180), kCardSurface);
  const uint32_t row = Pixel("start.png", 60, 640);
  EXPECT_NE(row, kRowSurface);
  EXPECT_LT(row >> 16, kRowSurface >> 16);
}

TEST_F(ScreensStartupTest, GuidanceDismissedForGoodStaysAwayAtTheNextStart) {
  WriteDevice({{"mainApp", true}}, Catalogue(2));
  Result first = Run(R"(wait-for BtnGotIt_Guidence 30
tap BtnGotIt_Guidence
wait 0.6
quit
)");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/User/DontAgain.data"));

  Result second = Run(R"(wait-for BtnQuit 30
wait 1.5
screenshot second.png
tap BtnQuit
)");
  ASSERT_EQ(second.status, 0) << second.output;
  // Nothing covered the quit button, and the list shows undimmed.
  EXPECT_EQ(Events(), std::vector<std::string>{"btn_quit_click"});
  EXPECT_EQ(Pixel("second.png", 300, 180), kRowSurface);
}

}  // namespace
}  // namespace skyloft
