#include "engine/assets/asset_package.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_package_manifest.h"
#include "engine/assets/text_asset.h"
#include "engine/widgets/material.h"
#include "engine/assets/template.h"
#include "engine/scene/scene_object.h"
#include "engine/io/file_system.h"
#include "engine/loop/frame_loop.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"

namespace {

using engine::AssetPackage;
using skyloft::testing::AssetFolder;

class AssetPackageTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    assets = std::make_unique<AssetFolder>();
    assets->AddPackage("ui", {{"Notes.txt", "hello"},
                              {"sub/Back.txt", "back text"},
                              {"Back.mat", R"({"shader": "UI/Overlay"})"},
                              {"Canvas.json", R"({"name": "Canvas"})"},
                              {"Broken.mat", "not json"}});
  }
  std::unique_ptr<AssetFolder> assets;
};

TEST_F(AssetPackageTest, AssetsAreNamedByFileNameWithoutFolderOrExtension) {
  auto pkg = AssetPackage::Open(assets->PackagePath("ui"));
  EXPECT_EQ(pkg->Name(), "ui");
  EXPECT_EQ(pkg->AssetNames(), (std::vector<std::string>{"Back", "Broken", "Canvas", "Notes"}));
  EXPECT_TRUE(pkg->Contains("Back"));
  EXPECT_FALSE(pkg->Contains("sub/Back"));
}

TEST_F(AssetPackageTest, SharedNameIsResolvedByTheTypeAsked) {
  auto pkg = AssetPackage::Open(assets->PackagePath("ui"));
  auto mat = pkg->Load("Back", typeid(engine::Material));
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->As<engine::Material>()->name, "Back");
  auto text = pkg->Load("Back", typeid(engine::TextAsset));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->As<engine::TextAsset>()->text, "back text");
  // A template answers a load of scene objects, since loading one makes one.
  EXPECT_TRUE(pkg->Load("Canvas", typeid(engine::SceneObject)));
  EXPECT_FALSE(pkg->Load("Notes", typeid(engine::Material)));
}

TEST_F(AssetPackageTest, SecondLoadGivesTheSameAsset) {
  auto pkg = AssetPackage::Open(assets->PackagePath("ui"));
  auto a = pkg->Load("Notes");
  auto b = pkg->Load("Notes");
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
}

TEST_F(AssetPackageTest, MissingAssetIsNoneAndDamagedOneIsAnError) {
  auto pkg = AssetPackage::Open(assets->PackagePath("ui"));
  EXPECT_FALSE(pkg->Load("Nothing"));
  EXPECT_THROW(pkg->Load("Broken"), std::runtime_error);
}

TEST_F(AssetPackageTest, OpeningFailsWithTheFileNamed) {
  engine::fs::WriteAllText(assets->PackagePath("bad"), "this is not a zip archive");
  for (const std::string name : {"bad", "missing"}) {
    try {
      AssetPackage::Open(assets->PackagePath(name));
      ADD_FAILURE() << name << " opened";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(assets->PackagePath(name)), std::string::npos) << e.what();
    }
  }
}

TEST_F(AssetPackageTest, UnloadKeepsAssetsAlreadyReadAndReadsNothingMore) {
  auto pkg = AssetPackage::Open(assets->PackagePath("ui"));
  auto notes = pkg->Load("Notes");
  EXPECT_EQ(AssetPackage::FindOpen("ui"), pkg);
  pkg->Unload();
  EXPECT_FALSE(AssetPackage::FindOpen("ui"));
  EXPECT_EQ(notes->As<engine::TextAsset>()->text, "hello");
  EXPECT_EQ(pkg->Load("Notes"), notes);  // already read: still shared
  EXPECT_FALSE(pkg->Load("Canvas"));      // never read: gone with the file
}

TEST_F(AssetPackageTest, AsyncLoadCompletesInALaterFrame) {
  auto pkg = AssetPackage::Open(assets->PackagePath("ui"));
  auto request = pkg->LoadAsync("Notes");
  EXPECT_FALSE(request->IsDone());
  Frames(1);
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->GetAsset(), pkg->Load("Notes"));
}

TEST(AssetPackageManifestTest, BuildListsAllDependenciesInOpeningOrder) {
  auto text = engine::AssetPackageManifest::Build(
      {{"ui", {"icons"}}, {"icons", {"base"}}, {"base", {}}, {"audio", {}}});
  auto m = engine::AssetPackageManifest::Parse(text);
  EXPECT_EQ(m->GetAllDependencies("ui"), (std::vector<std::string>{"base", "icons"}));
  EXPECT_EQ(m->GetAllDependencies("icons"), (std::vector<std::string>{"base"}));
  EXPECT_TRUE(m->GetAllDependencies("audio").empty());
  EXPECT_TRUE(m->GetAllDependencies("unknown").empty());
}

TEST(AssetPackageManifestTest, BadDependenciesAreRefused) {
  EXPECT_THROW(engine::AssetPackageManifest::Build({{"a", {"b"}}, {"b", {"a"}}}), std::runtime_error);
  EXPECT_THROW(engine::AssetPackageManifest::Build({{"a", {"nope"}}}), std::runtime_error);
  for (const char* bad : {"[]", "{}", R"({"packages": [{"dependencies": []}]})",
                          R"({"packages": [{"name": "a"}, {"name": "a"}]})", "{"}) {
    EXPECT_THROW(engine::AssetPackageManifest::Parse(bad), std::runtime_error) << bad;
  }
}

}  // namespace
