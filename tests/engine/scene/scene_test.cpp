#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "support/engine_test.h"

namespace {

using engine::Scene;
using engine::SceneObject;

std::vector<std::string>* gLog = nullptr;

class Probe : public engine::Component {
 public:
  explicit Probe(std::string tag = "p") : tag_(std::move(tag)) {}
  void Awake() override { Note("Awake"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnAppPause(bool paused) override { Note(paused ? "Paused" : "Resumed"); }

 private:
  void Note(const std::string& what) {
    if (gLog) gLog->push_back(tag_ + ":" + what + "@" + std::to_string(engine::FrameLoop::Main().FrameCount()));
  }
  std::string tag_;
};

class SceneTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gLog = &log;
  }
  void TearDown() override {
    EngineTest::TearDown();
    gLog = nullptr;
  }
  std::vector<std::string> log;
};

TEST_F(SceneTest, HooksRunInOrderAwakeAtOnceStartBeforeTheFirstUpdate) {
  SceneObject::Create("A")->AddComponent<Probe>();
  EXPECT_EQ(log, (std::vector<std::string>{"p:Awake@0", "p:OnEnable@0"}));
  Frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"p:Awake@0", "p:OnEnable@0", "p:Start@1", "p:Update@1", "p:Update@2"}));
}

TEST_F(SceneTest, InactiveObjectsAwakeOnlyWhenFirstActivatedAndGetNoUpdates) {
  auto* parent = SceneObject::Create("Parent");
  parent->SetActive(false);
  auto* child = SceneObject::Create("Child", parent);
  child->AddComponent<Probe>();
  Frames(2);
  EXPECT_TRUE(log.empty());
  parent->SetActive(true);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"p:Awake@2", "p:OnEnable@2", "p:Start@3", "p:Update@3"}));
  log.clear();
  parent->SetActive(false);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"p:OnDisable@3"}));
}

class SelfDestroyer : public engine::Component {
 public:
  SceneObject* victim = nullptr;
  void Update() override {
    if (victim) SceneObject::Destroy(victim);
    victim = nullptr;
  }
};

TEST_F(SceneTest, DestroyDuringTheFrameTakesEffectAtItsEnd) {
  auto* killer = SceneObject::Create("Killer")->AddComponent<SelfDestroyer>();
  auto* victim = SceneObject::Create("Victim");
  victim->AddComponent<Probe>("v");
  killer->victim = victim;
  Frames(1);
  // The victim still got its hooks in this frame (it comes after the killer),
  // then was removed at the end of the frame.
  EXPECT_EQ(log.back(), "v:OnDestroy@1");
  EXPECT_EQ(SceneObject::Find("Victim"), nullptr);
  log.clear();
  Frames(1);
  EXPECT_TRUE(log.empty());
}

TEST_F(SceneTest, PersistentObjectsSurviveASceneChange) {
  Scene::Current().RegisterBuilder("Next", [] { SceneObject::Create("FromNext"); });
  auto* keep = SceneObject::Create("Keep");
  SceneObject::Create("Child", keep);
  keep->DontDestroyOnLoad();
  SceneObject::Create("Drop")->AddComponent<Probe>("d");
  Scene::Current().Load("Next");
  EXPECT_NE(SceneObject::Find("Keep"), nullptr);
  EXPECT_NE(keep->FindChild("Child"), nullptr);
  EXPECT_EQ(SceneObject::Find("Drop"), nullptr);
  EXPECT_NE(SceneObject::Find("FromNext"), nullptr);
  EXPECT_EQ(log.back(), "d:OnDestroy@0");
  EXPECT_THROW(Scene::Current().Load("Missing"), std::runtime_error);
}

TEST_F(SceneTest, AppPauseReachesEveryLiveComponentOnTheNextFrame) {
  SceneObject::Create("A")->AddComponent<Probe>("a");
  auto* hidden = SceneObject::Create("B");
  hidden->AddComponent<Probe>("b");
  hidden->SetActive(false);
  log.clear();
  Scene::Current().RaiseAppPause(true);
  EXPECT_TRUE(log.empty());
  Frames(1);
  EXPECT_NE(std::find(log.begin(), log.end(), "a:Paused@1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "b:Paused@1"), log.end());
}

TEST_F(SceneTest, HierarchyFindsChildrenByPathAndKeepsSiblingOrder) {
  auto* root = SceneObject::Create("Root");
  auto* a = SceneObject::Create("A", root);
  auto* b = SceneObject::Create("B", root);
  SceneObject::Create("Leaf", b);
  EXPECT_EQ(root->FindChild("B/Leaf")->Name(), "Leaf");
  EXPECT_EQ(root->FindChild("A/Leaf"), nullptr);
  b->SetAsFirstSibling();
  EXPECT_EQ(root->GetChild(0), b);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  EXPECT_THROW(root->SetParent(b), std::invalid_argument);
  a->SetParent(nullptr);
  EXPECT_EQ(root->ChildCount(), 1u);
  EXPECT_EQ(SceneObject::Find("A"), a);
}

}  // namespace
