// Every state a row can show, reached the way a person reaches it, with a
// screenshot of each: a download that fails (no file on the server), an
// install that fails (a file the device cannot install), a large download
// paused and continued, one install queued behind another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "screens_app_run.h"

namespace skyloft {
namespace {

class ScreensGalleryTest : public testing::AppRunTest {
 protected:
  // The colour in a row's state slot, on the button's face beside its icon.
  uint32_t Slot(const std::string& png, int row) { return Pixel(png, 1062, 176 + row * 100 + 47); }
  static bool Reddish(uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x90; }
  static bool Bluish(uint32_t c) { return (c & 0xFF) > 0xC0 && (c >> 16) < 0x60; }
};

TEST_F(ScreensGalleryTest, EveryRowStateShowsAsItsOwn) {
  nlohmann::ordered_json records = nlohmann::ordered_json::object();
  const std::vector<std::pair<std::string, std::string>> packages = {
      {"Alpine Lake", "big"}, {"Missing File", "missing"}, {"Broken Package", "broken"},
      {"Cozy Cabin", "small"}, {"Desert Dunes", "installed"}};
  for (size_t i = 0; i < packages.size(); ++i) {
    const int id = static_cast<int>(i) + 1;
    const std::string apk = "pkg" + std::to_string(id) + ".apk";
    const std::string packageId = "com.environment.p" + std::to_string(id);
    records[std::to_string(id)] = {{"type", 0}, {"id", id}, {"name", packages[i].first}, {"apkName", apk},
                                   {"packageName", packageId}};
    const std::string& kind = packages[i].second;
    if (kind == "big") ServePackage("packages/environmentapks/" + apk, packageId, "1.0", 3'000'000);
    if (kind == "small" || kind == "installed") ServePackage("packages/environmentapks/" + apk, packageId);
    if (kind == "broken") ServeText("packages/environmentapks/" + apk, "not a package file");
  }
  WriteDevice({{"mainApp", true}, {"installSeconds", 2.5}, {"installed", {"com.environment.p5"}}},
              nlohmann::ordered_json{{"installDic", {{"1", records}}}}.dump());
  StartServer(1'000'000);
  Result r = Run(R"(wait-for BtnGotIt_Guidence 30
tap BtnGotIt_Guidence
wait 0.6
screenshot rows-start.png
tap-row ListInstall 1 BtnDownload
wait-until 2 DownloadError 10
tap-row ListInstall 2 BtnDownload
wait-until 3 InstallError 20
tap-row ListInstall 0 BtnDownload
tap-row ListInstall 3 BtnDownload
wait 1
screenshot rows-downloading.png
tap-row ListInstall 0 BtnPause
wait-until 1 DownloadPausing 10
wait 0.3
screenshot rows-paused.png
tap-row ListInstall 0 BtnContinue
wait-until 4 WaitForInstall 30
screenshot rows-installing.png
wait-until 4 InstallDone 30
wait 0.3
screenshot rows-installed.png
quit
)");
  ASSERT_EQ(r.status, 0) << r.output;
  // The failed download offers the download again, the failed install the
  // retry in red; the paused one the continue button.
  EXPECT_TRUE(Bluish(Slot("rows-paused.png", 1))) << std::hex << Slot("rows-paused.png", 1);
  EXPECT_TRUE(Reddish(Slot("rows-paused.png", 2))) << std::hex << Slot("rows-paused.png", 2);
  EXPECT_TRUE(Bluish(Slot("rows-paused.png", 0))) << std::hex << Slot("rows-paused.png", 0);
  // Downloading shows the pause button on the row's own dark face.
  EXPECT_FALSE(Bluish(Slot("rows-downloading.png", 0))) << std::hex << Slot("rows-downloading.png", 0);
  // Queued and installing rows have no button in the slot.
  EXPECT_EQ(Slot("rows-downloading.png", 3), 0x1F2630u);
  EXPECT_EQ(Slot("rows-installing.png", 3), 0x1F2630u);

  // docs/make-pictures asks for the pictures.
  if (const char* keep = std::getenv("SKYLOFT_GALLERY_DIR")) {
    for (const char* shot : {"rows-start.png", "rows-downloading.png", "rows-paused.png", "rows-installing.png",
                             "rows-installed.png"}) {
      std::filesystem::copy_file(root + "/" + shot, std::string(keep) + "/" + shot,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

}  // namespace
}  // namespace skyloft
