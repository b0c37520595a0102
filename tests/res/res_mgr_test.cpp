/*
 * Checks loading from the resource folder and the change of scenes. Paths leave out the file
 * extension; a template gives a new scene object at each load, while other assets are shared until
 * they are unloaded. Asynchronous loads call back in a later frame, with none if nothing suitable
 * was found. Scenes are built by functions registered under a name, so the scene tests need no
 * asset files.
 */
#include "res/res_mgr.h"

#include <gtest/gtest.h>

#include "engine/assets/text_asset.h"
#include "engine/widgets/material.h"
#include "engine/scene/scene.h"
#include "res/scene_mgr.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"

namespace {

using engine::LoadedObject;
using engine::SceneObject;
using MyFramework::ResMgr;
using MyFramework::SceneMgr;

class ResMgrTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    assets = std::make_unique<skyloft::testing::AssetFolder>();
    assets->AddResource("Materials/UIOverlay.mat", R"({"shader": "UI/Overlay"})");
    assets->AddResource("Prefabs/Cube.json", R"({"name": "Cube", "children": [{"name": "Face"}]})");
  }
  std::unique_ptr<skyloft::testing::AssetFolder> assets;
};

TEST_F(ResMgrTest, TemplateGivesANewObjectEachTimeAndMaterialTheSameAsset) {
  auto& res = ResMgr::Instance();
  SceneObject* a = res.LoadRes<SceneObject>("Prefabs/Cube");
  // The untyped load also makes a new object, so the two ways of loading can be compared directly.
  SceneObject* b = res.LoadRes("Prefabs/Cube").GetSceneObject();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_NE(a->FindChild("Face"), nullptr);
  auto m1 = res.LoadRes<engine::Material>("Materials/UIOverlay");
  auto m2 = res.LoadRes<engine::Material>("Materials/UIOverlay");
  ASSERT_TRUE(m1);
  EXPECT_EQ(m1, m2);
  EXPECT_EQ(m1->name, "UIOverlay");
  EXPECT_FALSE(res.LoadRes("Materials/Missing"));
  EXPECT_FALSE(res.LoadRes<engine::TextAsset>("Materials/UIOverlay"));
}

TEST_F(ResMgrTest, AsyncMissingPathCallsBackOnceWithNone) {
  int calls = 0;
  // Starts true, so that false at the end can only come from the callback.
  bool gotSomething = true;
  ResMgr::Instance().LoadResAsync("Materials/Missing", [&](LoadedObject o) {
    ++calls;
    gotSomething = static_cast<bool>(o);
  });
  EXPECT_EQ(calls, 0);
  Frames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(gotSomething);
}

TEST_F(ResMgrTest, AsyncTemplateWithoutCallbackStillMakesTheObject) {
  // Without a callback nobody is handed the object, so the test looks it up by name in the scene.
  ResMgr::Instance().LoadResAsync("Prefabs/Cube", nullptr);
  EXPECT_EQ(SceneObject::Find("Cube"), nullptr);
  Frames(1);
  EXPECT_NE(SceneObject::Find("Cube"), nullptr);
}

TEST_F(ResMgrTest, TypedAsyncOfAnotherTypeGivesNone) {
  std::vector<std::shared_ptr<engine::TextAsset>> got;
  ResMgr::Instance().LoadResAsync<engine::TextAsset>(
      "Materials/UIOverlay", [&](std::shared_ptr<engine::TextAsset> t) { got.push_back(t); });
  Frames(1);
  // A wrong type still leads to a callback, so a waiting caller hears that there is nothing. The
  // size is asserted first because the next line reads the first element.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0]);
}

TEST_F(ResMgrTest, UnloadedAssetIsReadAgain) {
  auto& res = ResMgr::Instance();
  auto a = res.LoadRes("Materials/UIOverlay").GetAsset();
  res.UnloadRes(a);
  // Holding the old asset in a keeps its memory in use, so a newly read one cannot have the same
  // address and the comparison is reliable.
  EXPECT_NE(res.LoadRes("Materials/UIOverlay").GetAsset(), a);
  res.UnloadAllUnusedRes();
}

class SceneMgrTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Scene::Current().RegisterBuilder("Second", [] { SceneObject::Create("SecondRoot"); });
    SceneObject::Create("FirstRoot");
  }
};

TEST_F(SceneMgrTest, LoadSceneCallsBackBeforeReturning) {
  bool called = false;
  SceneMgr::Instance().LoadScene("Second", [&] { called = true; });
  EXPECT_TRUE(called);
  // Loading a scene removes the objects of the one before, so only the root made by the new
  // builder is left.
  EXPECT_EQ(SceneObject::Find("FirstRoot"), nullptr);
  EXPECT_NE(SceneObject::Find("SecondRoot"), nullptr);
  SceneMgr::Instance().LoadScene("Second", nullptr);
}

TEST_F(SceneMgrTest, LoadSceneAsyncCallsBackOnceTheSceneIsThere) {
  bool called = false;
  bool sceneThere = false;
  SceneMgr::Instance().LoadSceneAsync("Second", [&] {
    called = true;
    // Looked up inside the callback, because a check after the frames would pass even if the
    // callback had come before the scene was built.
    sceneThere = SceneObject::Find("SecondRoot") != nullptr;
  });
  EXPECT_FALSE(called);
  Frames(5);
  EXPECT_TRUE(called);
  EXPECT_TRUE(sceneThere);
}

}  // namespace
