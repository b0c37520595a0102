/*
 * Checks three ways of keeping one instance of a class: a plain object built on first use, a
 * component that makes its own scene object on first use, and a component recorded when it is
 * added to an object. The engine fixture lets each test step frames by hand, so the per-frame
 * hooks can be counted exactly. The last test uses the self-made MonoMgr to pass the frame update
 * on to callbacks.
 */
#include <gtest/gtest.h>

#include "core/mono_auto_single.h"
#include "core/mono_mgr.h"
#include "core/mono_single_base.h"
#include "core/single_base.h"
#include "engine/scene/scene.h"
#include "support/engine_test.h"

namespace {

using engine::SceneObject;

// Shared by the whole process, so the test sets it to 0 before its first Instance call.
int gConstructed = 0;

class PrivateMgr : public MyFramework::SingleBase<PrivateMgr> {
 public:
  int value = 0;

 private:
  // The constructor is private, so the base template needs friendship to build the instance.
  friend class MyFramework::SingleBase<PrivateMgr>;
  PrivateMgr() { ++gConstructed; }
};

class AutoThing : public MyFramework::MonoAutoSingle<AutoThing> {
 public:
  void Awake() override { awoken = true; }
  void Start() override { ++starts; }
  void Update() override { ++updates; }
  bool awoken = false;
  int starts = 0;
  int updates = 0;
};

class Registered : public MyFramework::MonoSingleBase<Registered> {};

class SingletonsTest : public skyloft::testing::EngineTest {};

TEST_F(SingletonsTest, SingleBaseMakesOneInstanceThroughAPrivateConstructor) {
  gConstructed = 0;
  auto& a = PrivateMgr::Instance();
  a.value = 7;
  auto& b = PrivateMgr::Instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(b.value, 7);
  EXPECT_EQ(gConstructed, 1);
}

TEST_F(SingletonsTest, MonoAutoSingleMakesAPersistentObjectNamedAfterTheClass) {
  AutoThing* t = AutoThing::Instance();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->awoken) << "creation hook has run when Instance returns";
  EXPECT_EQ(t->GetSceneObject()->Name(), "AutoThing");
  EXPECT_EQ(AutoThing::Instance(), t);
  EXPECT_EQ(MyFramework::MonoMgr::Instance()->GetSceneObject()->Name(), "MonoMgr");

  engine::Scene::Current().RegisterBuilder("Other", [] {});
  // The object has to outlive a change of scene: the lookup below must give the same one, and its
  // updates go on afterwards.
  engine::Scene::Current().Load("Other");
  EXPECT_EQ(SceneObject::Find("AutoThing"), t->GetSceneObject());
  Frames(3);
  EXPECT_EQ(t->starts, 1);
  EXPECT_EQ(t->updates, 3);
}

TEST_F(SingletonsTest, MonoSingleBaseRegistersTheFirstAndClearsOnAnyDestroy) {
  EXPECT_EQ(Registered::Instance(), nullptr);
  auto* first = SceneObject::Create("First")->AddComponent<Registered>();
  // A second component does not take over the registration while the first is live.
  auto* second = SceneObject::Create("Second")->AddComponent<Registered>();
  EXPECT_EQ(Registered::Instance(), first);
  SceneObject::Destroy(second->GetSceneObject());
  EXPECT_EQ(Registered::Instance(), nullptr) << "destroying the unregistered one clears it too";
  // A new component registers again once none is live.
  auto* third = SceneObject::Create("Third")->AddComponent<Registered>();
  EXPECT_EQ(Registered::Instance(), third);
  (void)first;
}

TEST_F(SingletonsTest, MonoMgrCallsItsListenersEveryFrameWithLastEqualRemoval) {
  auto* mgr = MyFramework::MonoMgr::Instance();
  int calls = 0;
  MyFramework::MonoMgr::Action tick([&] { ++calls; });
  Frames(1);  // no listeners: nothing happens
  mgr->AddUpdateEvent(tick);
  mgr->AddUpdateEvent(tick);
  // Two equal entries less one leaves one, so two frames give 2 calls; dropping every equal entry
  // would give 0.
  mgr->RemoveUpdateEvent(tick);
  Frames(2);
  EXPECT_EQ(calls, 2);
  mgr->RemoveUpdateEvent(tick);
  mgr->RemoveUpdateEvent(tick);  // not registered: no change
  Frames(2);
  EXPECT_EQ(calls, 2);
}

}  // namespace
