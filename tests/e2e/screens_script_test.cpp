// Scripted runs: rows tapped after scrolling them into view, and lines that
// cannot be carried out stopping the run with their number and reason.
#include <gtest/gtest.h>

#include "screens_app_run.h"

namespace skyloft {
namespace {

class ScreensScriptTest : public testing::AppRunTest {};

TEST_F(ScreensScriptTest, ARowOutOfViewIsScrolledToBeforeItsTap) {
  WriteDevice({{"mainApp", true}}, Catalogue(12));
  Result r = Run(R"(wait-for BtnGotIt_Guidence 30
tap BtnGotIt_Guidence
wait 0.6
scroll ListInstall 350
wait 0.5
screenshot scrolled.png
tap-row ListInstall 11 BtnDownload
wait-until 12 InstallDone 30
quit
)");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(HostCalls("installApk"), std::vector<std::string>{"installApk \"" + dataDir + "/pkg12.apk\""});
  // Half a row on: where the gap after the first row was, a row shows.
  EXPECT_EQ(Pixel("scrolled.png", 60, 273), 0x1F2630u);
  EXPECT_EQ(Pixel("scrolled.png", 60, 223), 0x0E1116u);
}

TEST_F(ScreensScriptTest, AnUnreadableLineStopsTheRunBeforeItStarts) {
  WriteDevice({{"mainApp", true}}, Catalogue(1));
  Result r = Run("# a comment\nwait 1\ntap\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("line 3: expected \"tap NAME\""), std::string::npos) << r.output;
  EXPECT_FALSE(engine::fs::DirectoryExists(dataDir + "/Log"));
}

TEST_F(ScreensScriptTest, AWaitThatRunsOutStopsTheRunWithItsLine) {
  WriteDevice({{"mainApp", true}}, Catalogue(1));
  Result r = Run("wait-for BtnQuit 30\nwait-until 42 InstallDone 0.5\nquit\n");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("line 2: package 42 is not in the list, not InstallDone, after 0.5 seconds"),
            std::string::npos)
      << r.output;
  // The run ended as the system ends an app: the quit line never ran.
  EXPECT_TRUE(Events().empty());
}

TEST_F(ScreensScriptTest, ARowThatDoesNotExistIsAnError) {
  WriteDevice({{"mainApp", true}}, Catalogue(2));
  Result r = Run("wait-for BtnQuit 30\ntap-row ListInstall 5 BtnDownload\n");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("line 2: ListInstall has 2 rows; there is no row 5"), std::string::npos) << r.output;
}

TEST_F(ScreensScriptTest, ATapOnARowButtonThatDoesNotShowIsAnError) {
  WriteDevice({{"mainApp", true}}, Catalogue(2));
  // A package not yet downloaded shows its download and remove buttons; its
  // continue button is another state's, where the download button is.
  Result r = Run("wait-for BtnGotIt_Guidence 30\ntap BtnGotIt_Guidence\nwait 0.6\n"
                 "tap-row ListInstall 0 BtnContinue\nquit\n");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("line 4: row 0 of ListInstall does not show BtnContinue (it shows BtnDownload, BtnDelete)"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(HostCalls("installApk").empty());
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/pkg1.apk"));
}

TEST_F(ScreensScriptTest, QuitIsTheQuitButtonsAndCloseTheSystemsWayOut) {
  WriteDevice({{"mainApp", true}}, Catalogue(1));
  for (const std::string end : {"quit", "close"}) {
    SCOPED_TRACE(end);
    engine::fs::CreateDirectories(dataDir);
    engine::fs::WriteAllText(dataDir + "/leftover.apk", "partial");
    Result r = Run("wait-for BtnQuit 30\n" + end + "\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // The quit deletes the downloaded package files; the close leaves them.
    EXPECT_EQ(engine::fs::FileExists(dataDir + "/leftover.apk"), end == "close") << r.output;
  }
}

TEST_F(ScreensScriptTest, ATapOnAControlUnderAMessageIsAnErrorNotAClickOnTheMessage) {
  WriteDevice({{"mainApp", true}}, Catalogue(2));
  // The guidance message covers the list on the first start: a person's tap
  // there would land on the message, so the script says so instead of going
  // on as if the list had been tapped.
  for (const std::string line : {"tap BtnDownloadAll", "tap-row ListInstall 0 BtnDownload"}) {
    Result r = Run("wait-for BtnGotIt_Guidence 30\n" + line + "\nquit\n");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("line 2: " + line.substr(line.rfind(' ') + 1) + " is covered by MessagePanel"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(HostCalls("installApk").empty()) << r.output;
    EXPECT_FALSE(engine::fs::FileExists(dataDir + "/pkg1.apk")) << r.output;
  }
}

TEST_F(ScreensScriptTest, BackReturnsFromTheMainAppNowAndOnlyOnce) {
  WriteDevice({{"mainApp", true}, {"backSeconds", 4}}, Catalogue(1));
  Result r = Run(R"(wait-for BtnGotIt_Guidence 30
tap BtnGotIt_Guidence
wait 0.6
tap BtnTurnToMain
wait 0.3
back
# the list is loaded again a second after the return, and not again when
# the device's own return would have come
wait 6
quit
)");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(HostCalls("turnToMainApp").size(), 1u);
  EXPECT_EQ(HostCalls("getSceneList").size(), 2u);
}

TEST_F(ScreensScriptTest, BackOutsideTheMainAppIsAnError) {
  WriteDevice({{"mainApp", true}}, Catalogue(1));
  Result r = Run("wait-for BtnQuit 30\nback\n");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("line 2: the user is not in the main app"), std::string::npos) << r.output;
}

TEST_F(ScreensScriptTest, PausingTheAppPausesItsDownloadUntilItResumes) {
  std::string catalogue = Catalogue(1, false);
  ServePackage("packages/environmentapks/pkg1.apk", "com.environment.p1", "1.0", 1'500'000);
  WriteDevice({{"mainApp", true}}, catalogue);
  StartServer(500'000);
  Result r = Run(R"(wait-for BtnGotIt_Guidence 30
tap BtnGotIt_Guidence
wait 0.6
tap-row ListInstall 0 BtnDownload
wait-until 1 Downloading 5
pause-app
wait-until 1 DownloadPausing 5
wait 1
resume-app
wait-until 1 Downloading 5
wait-until 1 InstallDone 30
quit
)");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(HostCalls("installApk").size(), 1u);
}

}  // namespace
}  // namespace skyloft
