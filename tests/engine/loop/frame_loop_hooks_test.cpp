#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/frame_loop.h"
#include "support/engine_test.h"

namespace {

using engine::FrameLoop;
using engine::FramePhase;

class FrameLoopHooksTest : public skyloft::testing::EngineTest {
 protected:
  void TearDown() override {
    for (int id : ids) FrameLoop::Main().RemoveHook(id);
    EngineTest::TearDown();
  }
  int Add(FramePhase phase, std::function<void()> fn) {
    int id = FrameLoop::Main().AddHook(phase, std::move(fn));
    ids.push_back(id);
    return id;
  }
  std::vector<int> ids;
  std::vector<std::string> calls;
};

// The hooks of a phase are those it had when it began: one removed by an
// earlier hook still runs in that phase and then never again, one added runs
// from the next frame on; and a hook that runs a frame itself leaves the rest
// of its phase as it was.
TEST_F(FrameLoopHooksTest, APhaseRunsTheHooksItBeganWith) {
  auto& loop = FrameLoop::Main();
  int second = 0;
  bool changed = false;
  Add(FramePhase::Late, [&] {
    calls.push_back("first");
    if (changed) return;
    changed = true;
    loop.RemoveHook(second);
    Add(FramePhase::Late, [&] { calls.push_back("added"); });
  });
  second = Add(FramePhase::Late, [&] { calls.push_back("second"); });
  loop.RunFrame();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  loop.RunFrame();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST_F(FrameLoopHooksTest, AHookThatRunsAFrameKeepsItsPhaseWhole) {
  auto& loop = FrameLoop::Main();
  bool nested = false;
  Add(FramePhase::Scene, [&] {
    calls.push_back(nested ? "inner a" : "outer a");
    if (nested) return;
    nested = true;
    loop.RunFrame();
    nested = false;
  });
  Add(FramePhase::Scene, [&] { calls.push_back(nested ? "inner b" : "outer b"); });
  loop.RunFrame();
  EXPECT_EQ(calls, (std::vector<std::string>{"outer a", "inner a", "inner b", "outer b"}));
}

}  // namespace
