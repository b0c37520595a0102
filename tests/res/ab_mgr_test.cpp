/*
 * Checks the loading of assets from packages by a path of the form package/asset. The first load
 * opens the main package, whose manifest tells which other packages a package needs; those are
 * opened too and kept in loadedBundles, so later loads reuse them. The tests follow this shared
 * state through unloading, clearing and failures, mostly by counting how often each package file
 * was opened. Asynchronous loads open their packages inside the call and hand over the result in a
 * later frame.
 */
#include "res/ab_mgr.h"

#include <gtest/gtest.h>

#include "engine/assets/text_asset.h"
#include "engine/widgets/material.h"
#include "engine/io/file_system.h"
#include "engine/scene/scene.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"

namespace {

using engine::AssetPackage;
using engine::LoadedObject;
using engine::SceneObject;
using MyFramework::ABMgr;

// Gives each test a folder of three packages in a chain: ui needs icons, and icons needs base.
// Loading from ui therefore shows whether indirect dependencies are followed.
class ABMgrTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    assets = std::make_unique<skyloft::testing::AssetFolder>();
    assets->AddPackage("base", {{"Shared.txt", "base text"}});
    assets->AddPackage("icons", {{"Download.mat", R"({"shader": "UI/Icon"})"}}, {"base"});
    assets->AddPackage("ui", {{"Canvas.json", R"({"name": "Canvas", "children": [{"name": "Bottom"}]})"},
                              {"Notes.txt", "notes"}},
                       {"icons"});
    assets->WriteManifest();
  }
  // Counts attempts by file path, including those that fail because the file is missing.
  int Opened(const std::string& name) { return AssetPackage::TimesOpened(assets->PackagePath(name)); }

  std::unique_ptr<skyloft::testing::AssetFolder> assets;
};

TEST_F(ABMgrTest, UrlIsTheAndroidFolderOfTheStreamingAssets) {
  EXPECT_EQ(ABMgr::Instance().Url(), assets->Path() + "/Android/");
}

TEST_F(ABMgrTest, TwoLoadsOfATemplateOpenThePackageOnceAndGiveTwoObjects) {
  auto& ab = ABMgr::Instance();
  SceneObject* a = ab.LoadRes<SceneObject>("ui/Canvas");
  SceneObject* b = ab.LoadRes<SceneObject>("ui/Canvas");
  ASSERT_TRUE(a && b);
  // A template is copied into the scene at each load, so the objects differ although the package
  // is opened once.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Name(), "Canvas");
  EXPECT_EQ(a->Parent(), nullptr);
  ASSERT_NE(a->FindChild("Bottom"), nullptr);
  EXPECT_EQ(Opened("ui"), 1);
  EXPECT_EQ(Opened("icons"), 1);
  EXPECT_EQ(Opened("base"), 1);
  EXPECT_EQ(Opened("Android"), 1);
}

TEST_F(ABMgrTest, DependenciesOpenBeforeThePackageThatNeedsThem) {
  auto& ab = ABMgr::Instance();
  ab.LoadAb("ui");
  ASSERT_TRUE(ab.manifest);
  // The list includes base, which ui needs only through icons.
  EXPECT_EQ(ab.manifest->GetAllDependencies("ui"), (std::vector<std::string>{"base", "icons"}));
  EXPECT_EQ(ab.loadedBundles.size(), 3u);
  for (auto* name : {"base", "icons", "ui"}) EXPECT_TRUE(ab.loadedBundles.at(name)) << name;
  EXPECT_TRUE(ab.mainBundle);
}

TEST_F(ABMgrTest, OtherAssetsAreShared) {
  auto& ab = ABMgr::Instance();
  auto a = ab.LoadRes<engine::TextAsset>("ui/Notes");
  ASSERT_TRUE(a);
  EXPECT_EQ(a, ab.LoadRes<engine::TextAsset>("ui/Notes"));
  // The untyped load gives the same shared asset, wrapped so that the caller picks the type
  // afterwards.
  EXPECT_EQ(a, ab.LoadRes("ui/Notes").As<engine::TextAsset>());
  // Of another type than asked: none.
  EXPECT_FALSE(ab.LoadRes<engine::Material>("ui/Notes"));
  EXPECT_FALSE(ab.LoadRes("ui/Nothing"));
}

TEST_F(ABMgrTest, ThirdPathSegmentIsIgnored) {
  auto a = ABMgr::Instance().LoadRes<engine::TextAsset>("ui/Notes/whatever");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text, "notes");
}

TEST_F(ABMgrTest, PathWithoutSlashFailsBeforeOpeningAnything) {
  // A malformed path raises invalid_argument, while a package that cannot be opened raises
  // runtime_error.
  EXPECT_THROW(ABMgr::Instance().LoadRes("Canvas"), std::invalid_argument);
  EXPECT_EQ(Opened("Android"), 0);
  EXPECT_FALSE(ABMgr::Instance().mainBundle);
}

TEST_F(ABMgrTest, UnLoadReopensOnlyThatPackage) {
  auto& ab = ABMgr::Instance();
  auto notes = ab.LoadRes<engine::TextAsset>("ui/Notes");
  ab.UnLoad("ui");
  EXPECT_FALSE(ab.loadedBundles.count("ui"));
  EXPECT_TRUE(ab.loadedBundles.count("icons"));
  EXPECT_EQ(notes->text, "notes");  // read before: still alive
  ab.LoadRes("ui/Notes");
  // Only ui lost its entry in loadedBundles, so only ui is opened a second time; its dependencies
  // are found there still.
  EXPECT_EQ(Opened("ui"), 2);
  EXPECT_EQ(Opened("icons"), 1);
  EXPECT_EQ(Opened("base"), 1);
  ab.UnLoad("never-loaded");  // nothing happens
}

TEST_F(ABMgrTest, ClearReopensPackagesButNotTheMainPackage) {
  auto& ab = ABMgr::Instance();
  ab.LoadRes("ui/Notes");
  ab.Clear();
  EXPECT_TRUE(ab.loadedBundles.empty());
  EXPECT_TRUE(ab.mainBundle);
  ab.LoadRes("ui/Notes");
  // All three packages have a second opening, but Android stays at one because Clear keeps the
  // main package and so its manifest.
  EXPECT_EQ(Opened("ui"), 2);
  EXPECT_EQ(Opened("icons"), 2);
  EXPECT_EQ(Opened("base"), 2);
  EXPECT_EQ(Opened("Android"), 1);
}

TEST_F(ABMgrTest, MissingMainPackageIsRaisedAndTriedAgainNextTime) {
  engine::fs::DeleteFile(assets->PackagePath("Android"));
  auto& ab = ABMgr::Instance();
  EXPECT_THROW(ab.LoadRes("ui/Notes"), std::runtime_error);
  // The failed attempt leaves no trace in the manager, so the next load starts again from the main
  // package. The count of 2 at the end is one failed and one successful opening.
  EXPECT_FALSE(ab.mainBundle);
  EXPECT_TRUE(ab.loadedBundles.empty());
  assets->WriteManifest();
  EXPECT_TRUE(ab.LoadRes("ui/Notes"));
  EXPECT_EQ(Opened("Android"), 2);
}

TEST_F(ABMgrTest, PackageThatFailsToOpenIsHeldAsNoneUntilUnloaded) {
  skyloft::testing::ConsoleCapture console;
  engine::fs::DeleteFile(assets->PackagePath("icons"));
  auto& ab = ABMgr::Instance();
  // A dependency that cannot be opened raises nothing by itself.
  EXPECT_TRUE(ab.LoadRes("ui/Notes"));
  // A failed package has an entry that holds nothing, which is why presence and value are checked
  // apart. The entry is what stops the file from being tried again at each load.
  EXPECT_TRUE(ab.loadedBundles.count("icons"));
  EXPECT_FALSE(ab.loadedBundles.at("icons"));
  EXPECT_TRUE(console.Contains(assets->PackagePath("icons"), engine::LogType::Error));
  // Reading from it is an error, and the file is not tried again.
  EXPECT_THROW(ab.LoadRes("icons/Download"), std::runtime_error);
  EXPECT_THROW(ab.LoadRes("icons/Download"), std::runtime_error);
  EXPECT_EQ(Opened("icons"), 1);
  assets->AddPackage("icons", {{"Download.mat", R"({"shader": "UI/Icon"})"}}, {"base"});
  // Putting the file back is not enough: the empty entry has to go first, or the load would still
  // find it and throw. The second opening is then the one that succeeds.
  ab.UnLoad("icons");
  EXPECT_TRUE(ab.LoadRes("icons/Download"));
  EXPECT_EQ(Opened("icons"), 2);
}

TEST_F(ABMgrTest, AsyncLoadCallsBackInALaterFrameWithANewObject) {
  auto& ab = ABMgr::Instance();
  std::vector<SceneObject*> got;
  ab.LoadResAsync<SceneObject>("ui/Canvas", [&](SceneObject* obj) { got.push_back(obj); });
  // Packages open inside the call; the callback never runs inside it.
  EXPECT_EQ(Opened("ui"), 1);
  // Code that starts a load can thus finish its own setup before the callback runs.
  EXPECT_TRUE(got.empty());
  Frames(1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_NE(got[0], nullptr);
  EXPECT_EQ(got[0]->Name(), "Canvas");
  EXPECT_EQ(got[0]->Parent(), nullptr);
}

TEST_F(ABMgrTest, AsyncLoadOfMissingAssetCallsBackWithNone) {
  auto& ab = ABMgr::Instance();
  int calls = 0;
  // Starts as something other than none, so the last check proves that the callback replaced it.
  // The pointer is a mere marker and points to no object.
  LoadedObject result(reinterpret_cast<SceneObject*>(1));
  ab.LoadResAsync("ui/Nothing", [&](LoadedObject o) {
    ++calls;
    result = o;
  });
  // One frame more than the template load above needed, so that a second callback would be
  // counted.
  Frames(2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(result);
}

TEST_F(ABMgrTest, AsyncLoadErrorsEndTheRoutineWithoutCallback) {
  skyloft::testing::ConsoleCapture console;
  engine::fs::DeleteFile(assets->PackagePath("icons"));
  auto& ab = ABMgr::Instance();
  int calls = 0;
  // The first load fails on a package that cannot be opened, the second on a path without a slash.
  // Neither throws at the caller; both end up in the console as exceptions, and the callback is
  // skipped rather than called with none.
  ab.LoadResAsync("icons/Download", typeid(engine::Material), [&](LoadedObject) { ++calls; });
  ab.LoadResAsync("NoSlash", [&](LoadedObject) { ++calls; });
  Frames(3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(console.Contains("could not be opened", engine::LogType::Exception));
  EXPECT_TRUE(console.Contains("NoSlash", engine::LogType::Exception));
}

}  // namespace
