#include "engine/assets/resources.h"

#include <gtest/gtest.h>

#include "engine/assets/text_asset.h"
#include "engine/widgets/material.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"

namespace {

using engine::Resources;

class ResourcesTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    assets = std::make_unique<skyloft::testing::AssetFolder>();
    assets->AddResource("Materials/UIOverlay.mat", R"({"shader": "UI/Overlay"})");
    assets->AddResource("Texts/Notes.txt", "notes");
    assets->AddResource("Secret.txt", "outside the materials folder");
  }
  std::unique_ptr<skyloft::testing::AssetFolder> assets;
};

TEST_F(ResourcesTest, LoadsByPathWithoutExtensionAndShares) {
  auto a = Resources::Load("Materials/UIOverlay");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->As<engine::Material>()->name, "UIOverlay");
  EXPECT_EQ(Resources::Load("Materials/UIOverlay", typeid(engine::Material)), a);
  EXPECT_FALSE(Resources::Load("Materials/UIOverlay", typeid(engine::TextAsset)));
}

TEST_F(ResourcesTest, PathsNamingNothingOrLeavingTheFolderGiveNone) {
  for (const char* path : {"Materials/Missing", "Materials", "", "/Secret", "Materials/../Secret", "./Secret",
                           "Materials/UIOverlay.mat", "Texts//Notes"}) {
    EXPECT_FALSE(Resources::Load(path)) << path;
  }
}

TEST_F(ResourcesTest, UnloadingForgetsTheAssetForTheNextLoad) {
  auto a = Resources::Load("Texts/Notes");
  Resources::UnloadAsset(a);
  auto b = Resources::Load("Texts/Notes");
  EXPECT_NE(a, b);
  a.reset();
  b.reset();
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 1u);
}

TEST_F(ResourcesTest, AsyncLoadIsDoneInTheNextFrame) {
  auto request = Resources::LoadAsync("Texts/Notes");
  EXPECT_FALSE(request->IsDone());
  Frames(1);
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->GetAsset()->As<engine::TextAsset>()->text, "notes");
}

}  // namespace
