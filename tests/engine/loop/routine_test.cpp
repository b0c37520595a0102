#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "support/engine_test.h"

namespace {

using engine::FrameLoop;
using engine::NextFrame;
using engine::Routine;
using engine::WaitSeconds;

class RoutineTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host = engine::SceneObject::Create("Host")->AddComponent<engine::Component>();
  }
  int64_t Frame() const { return FrameLoop::Main().FrameCount(); }
  engine::Component* host = nullptr;
};

// Records the frame of each of its steps.
Routine Recorder(std::vector<int64_t>* frames, std::vector<engine::WaitInstruction> waits) {
  for (auto& w : waits) {
    frames->push_back(FrameLoop::Main().FrameCount());
    co_yield w;
  }
  frames->push_back(FrameLoop::Main().FrameCount());
}

TEST_F(RoutineTest, FirstStepRunsInsideStartAndLaterStepsOncePerFrame) {
  std::vector<int64_t> frames;
  Frames(3);
  EXPECT_TRUE(host->StartRoutine(Recorder(&frames, {NextFrame{}, NextFrame{}, NextFrame{}})));
  EXPECT_EQ(frames, (std::vector<int64_t>{3}));
  Frames(1);
  EXPECT_EQ(frames, (std::vector<int64_t>{3, 4}));
  Frames(5);
  EXPECT_EQ(frames, (std::vector<int64_t>{3, 4, 5, 6}));
  EXPECT_EQ(FrameLoop::Main().Routines().Count(), 0u);
}

TEST_F(RoutineTest, SecondsWaitResumesAtTheFirstFrameWithEnoughTime) {
  std::vector<int64_t> frames;
  Frames(1);
  host->StartRoutine(Recorder(&frames, {WaitSeconds{0.5}}));
  double start = FrameLoop::Main().Time();
  FrameLoop::Main().RunUntil([&] { return frames.size() == 2; }, 200);
  ASSERT_EQ(frames.size(), 2u);
  double waited = FrameLoop::Main().Time() - start;
  EXPECT_GE(waited, 0.5 - 1e-9);
  EXPECT_LT(waited, 0.5 + FrameLoop::Main().FrameInterval());
  // 0.5 s at 72 frames per second is 36 frames.
  EXPECT_EQ(frames[1] - frames[0], 36);
}

TEST_F(RoutineTest, ZeroSecondsStillWaitsAFrame) {
  std::vector<int64_t> frames;
  host->StartRoutine(Recorder(&frames, {WaitSeconds{0}}));
  EXPECT_EQ(frames.size(), 1u);
  Frames(1);
  EXPECT_EQ(frames.size(), 2u);
}

TEST_F(RoutineTest, AsyncOperationResumesInTheFrameAfterItCompletes) {
  auto op = std::make_shared<engine::ManualAsyncOperation>();
  std::vector<int64_t> frames;
  host->StartRoutine(Recorder(&frames, {engine::AsyncOperationPtr(op)}));
  Frames(5);
  EXPECT_EQ(frames.size(), 1u);
  op->Complete();
  Frames(1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], 6);
}

Routine Inner(std::vector<std::string>* log) {
  log->push_back("inner start " + std::to_string(FrameLoop::Main().FrameCount()));
  co_yield NextFrame{};
  co_yield NextFrame{};
  log->push_back("inner end " + std::to_string(FrameLoop::Main().FrameCount()));
}

Routine Outer(std::vector<std::string>* log) {
  log->push_back("outer start " + std::to_string(FrameLoop::Main().FrameCount()));
  co_yield Inner(log);
  log->push_back("outer resumed " + std::to_string(FrameLoop::Main().FrameCount()));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterResumes) {
  std::vector<std::string> log;
  host->StartRoutine(Outer(&log));
  EXPECT_EQ(log, (std::vector<std::string>{"outer start 0", "inner start 0"}));
  Frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"outer start 0", "inner start 0", "inner end 2", "outer resumed 2"}));
}

Routine Thrower(int* steps) {
  ++*steps;
  co_yield NextFrame{};
  ++*steps;
  throw std::runtime_error("boom in a routine");
  co_yield NextFrame{};
  ++*steps;
}

TEST_F(RoutineTest, ExceptionEndsThatRoutineOnlyAndIsReported) {
  skyloft::testing::ConsoleCapture console;
  int bad = 0;
  std::vector<int64_t> good;
  host->StartRoutine(Thrower(&bad));
  host->StartRoutine(Recorder(&good, {NextFrame{}, NextFrame{}, NextFrame{}}));
  Frames(4);
  EXPECT_EQ(bad, 2);
  EXPECT_EQ(good.size(), 4u);
  EXPECT_TRUE(console.Contains("boom in a routine", engine::LogType::Exception));
}

struct Guard {
  bool* released;
  ~Guard() { *released = true; }
};

Routine HoldsResource(bool* released, int* steps) {
  Guard g{released};
  while (true) {
    ++*steps;
    co_yield NextFrame{};
  }
}

TEST_F(RoutineTest, RoutineDiesWithItsHostAndReleasesWhatItHeld) {
  bool released = false;
  int steps = 0;
  host->StartRoutine(HoldsResource(&released, &steps));
  Frames(2);
  EXPECT_EQ(steps, 3);
  engine::SceneObject::Destroy(host->GetSceneObject());
  Frames(3);
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(released);
}

TEST_F(RoutineTest, StepByHandReportsTheWaitAndStaysEndedAfterTheEnd) {
  std::vector<int64_t> frames;
  Routine r = Recorder(&frames, {WaitSeconds{2}});
  ASSERT_TRUE(r.Step());
  auto* w = std::get_if<WaitSeconds>(&r.Current());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->seconds, 2);
  EXPECT_FALSE(r.Step());
  EXPECT_TRUE(r.Done());
  EXPECT_FALSE(r.Step());
  EXPECT_EQ(frames.size(), 2u);
  Routine none;
  EXPECT_FALSE(none.Step());
}

TEST_F(RoutineTest, RoutineStartedDuringTheRoutinePassWaitsForTheNextFrame) {
  std::vector<int64_t> frames;
  auto starter = [](engine::Component* h, std::vector<int64_t>* f) -> Routine {
    co_yield NextFrame{};
    h->StartRoutine(Recorder(f, {NextFrame{}}));
  };
  host->StartRoutine(starter(host, &frames));
  Frames(1);
  EXPECT_EQ(frames, (std::vector<int64_t>{1}));
  Frames(1);
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 2}));
}

}  // namespace
