#include "engine/assets/asset_packer.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_package.h"
#include "engine/assets/asset_package_manifest.h"
#include "engine/io/file_system.h"
#include "support/engine_test.h"

namespace {

using skyloft::testing::MakeTempDir;
using skyloft::testing::RemoveTree;

class AssetPackerTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    src = MakeTempDir("skyloft-asset-src");
    gen = MakeTempDir("skyloft-asset-gen");
    out = MakeTempDir("skyloft-asset-out");
    Write(src + "/ui/Canvas.json", R"({"name": "Canvas"})");
    Write(src + "/ui/package.json", R"({"dependencies": ["icons"]})");
    Write(src + "/icons/Back.svg", "<svg/>");
    Write(gen + "/icons/Back.png", "png bytes");
    Write(src + "/icons/nested/Notes.txt", "notes");
    Write(src + "/Resources/Materials/UIOverlay.mat", R"({"shader": "UI/Overlay"})");
  }
  void TearDown() override {
    for (auto& d : {src, gen, out}) RemoveTree(d);
    EngineTest::TearDown();
  }
  static void Write(const std::string& path, const std::string& text) {
    engine::fs::CreateDirectories(engine::fs::DirectoryName(path));
    engine::fs::WriteAllText(path, text);
  }
  std::string src, gen, out;
};

TEST_F(AssetPackerTest, PacksEachFolderWithItsManifestAndResources) {
  auto report = engine::PackAssets(src, gen, out);
  EXPECT_EQ(report.packages, (std::vector<std::string>{"icons", "ui"}));
  auto ui = engine::AssetPackage::Open(out + "/Android/ui");
  EXPECT_EQ(ui->AssetNames(), (std::vector<std::string>{"Canvas"}));
  auto icons = engine::AssetPackage::Open(out + "/Android/icons");
  // The generated picture is packed, its SVG source is not.
  EXPECT_EQ(icons->AssetNames(), (std::vector<std::string>{"Back", "Notes"}));
  auto manifest = engine::AssetPackage::Open(out + "/Android/Android")->ReadManifest();
  EXPECT_EQ(manifest->GetAllDependencies("ui"), (std::vector<std::string>{"icons"}));
  EXPECT_TRUE(engine::fs::FileExists(out + "/Resources/Materials/UIOverlay.mat"));
}

TEST_F(AssetPackerTest, UnknownComponentTypesAndSettingsAreWarnedAbout) {
  Write(src + "/ui/Panel.json", R"({"name": "Panel", "children": [{"name": "Img", "components": [
      {"type": "Image", "colour": "#FFFFFF"}, {"type": "Imag"}, {"type": "RectTransform", "sizeDelta": [0, 0]}]}]})");
  auto report = engine::PackAssets(src, gen, out);
  ASSERT_EQ(report.warnings.size(), 2u);
  EXPECT_NE(report.warnings[0].find("Panel/Img: Image has no setting \"colour\""), std::string::npos) << report.warnings[0];
  EXPECT_NE(report.warnings[1].find("no component type \"Imag\""), std::string::npos) << report.warnings[1];
}

TEST_F(AssetPackerTest, RemovedFoldersAndResourcesLeaveTheOutput) {
  engine::PackAssets(src, gen, out);
  RemoveTree(src + "/Resources");
  Write(src + "/ui/package.json", "{}");
  RemoveTree(src + "/icons");
  RemoveTree(gen + "/icons");
  engine::PackAssets(src, gen, out);
  EXPECT_FALSE(engine::fs::FileExists(out + "/Android/icons"));
  EXPECT_FALSE(engine::fs::FileExists(out + "/Resources/Materials/UIOverlay.mat"));
}

TEST_F(AssetPackerTest, BrokenSourcesFailNamingTheFile) {
  struct Case {
    const char* file;
    const char* content;
    const char* expected;
  } cases[] = {
      {"/ui/Panel.json", R"({"name": "Panel", "children": [{"nme": "x"}]})", "Panel"},
      {"/ui/sub/Canvas.json", R"({"name": "Canvas"})", "two assets named Canvas"},
      {"/ui/package.json", R"({"dependencies": ["sounds"]})", "sounds"},
      {"/Android/Thing.txt", "x", "main package"},
  };
  for (auto& c : cases) {
    std::string backup = engine::fs::FileExists(src + c.file) ? engine::fs::ReadAllText(src + c.file) : "";
    Write(src + c.file, c.content);
    try {
      engine::PackAssets(src, gen, out);
      ADD_FAILURE() << c.file;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    if (backup.empty()) {
      engine::fs::DeleteFile(src + c.file);
      RemoveTree(src + "/Android");
    } else {
      Write(src + c.file, backup);
    }
  }
}

}  // namespace
