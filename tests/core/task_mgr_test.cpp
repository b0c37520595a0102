/*
 * Pins down, frame by frame, when a task steps its routine and when it raises Finished. Run only
 * starts a task: its driver takes the first step in the next frame, so work started before any
 * Frames call begins in frame 1. Stop and Pause set flags that the driver acts on at a later step,
 * and Finished then carries whether the task was stopped by hand. Tests register their listener
 * through Watch and compare the recorded frame numbers, which rest on a fixed step of 72 frames to
 * the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mono_mgr.h"
#include "core/task_mgr.h"
#include "engine/loop/frame_loop.h"
#include "support/engine_test.h"

namespace {

using MyFramework::TaskMgr;
using MyFramework::TaskPtr;
using MyFramework::TaskState;

class TaskMgrTest : public skyloft::testing::EngineTest {
 protected:
  int64_t Frame() const { return engine::FrameLoop::Main().FrameCount(); }
  // Records (frame, manual) of each Finished raising.
  void Watch(const TaskPtr& t) {
    // The handler writes into the fixture, so several watched tasks share one list, in the order
    // in which they finish.
    t->AddFinishListener(TaskState::FinishedHandler([this](bool manual) { finished.push_back({Frame(), manual}); }));
  }
  std::vector<std::pair<int64_t, bool>> finished;
};

TEST_F(TaskMgrTest, RunActionRunsInFrameOneAndFinishesInFrameTwo) {
  std::vector<int64_t> ran;
  auto t = TaskMgr::Run(TaskMgr::Action([&] { ran.push_back(Frame()); }));
  Watch(t);
  EXPECT_TRUE(ran.empty()) << "the action never runs inside Run";
  EXPECT_TRUE(t->Running());
  Frames(3);
  EXPECT_EQ(ran, (std::vector<int64_t>{1}));
  EXPECT_EQ(finished, (std::vector<std::pair<int64_t, bool>>{{2, false}}));
  EXPECT_FALSE(t->Running());
}

TEST_F(TaskMgrTest, NullActionAndNullRoutineStillFinish) {
  auto a = TaskMgr::Run(TaskMgr::Action());
  auto r = TaskMgr::Run(engine::Routine());
  Watch(a);
  Watch(r);
  Frames(3);
  // The null routine ends in frame 1, while the null action still takes a step of its own and ends
  // in frame 2. The task started second is therefore the first entry.
  EXPECT_EQ(finished, (std::vector<std::pair<int64_t, bool>>{{1, false}, {2, false}}));
}

TEST_F(TaskMgrTest, DelayRunBeginsInFrameOneAndFinishesRightAfterTheAction) {
  std::vector<int64_t> ran;
  auto t = TaskMgr::DelayRun(1.0f, TaskMgr::Action([&] { ran.push_back(Frame()); }));
  Watch(t);
  Frames(200);
  // The wait starts in frame 1; 72 frames later one second has passed.
  EXPECT_EQ(ran, (std::vector<int64_t>{73}));
  EXPECT_EQ(finished, (std::vector<std::pair<int64_t, bool>>{{73, false}}));
}

TEST_F(TaskMgrTest, RepeatRunsEverySpacingUntilStoppedThenFinishesManually) {
  std::vector<int64_t> ran;
  auto t = TaskMgr::Repeat(0.5f, TaskMgr::Action([&] { ran.push_back(Frame()); }));
  Watch(t);
  Frames(110);
  // Half a second is 36 frames, and each wait starts where the last one ended: 1 + 36 = 37, then
  // 73, then 109.
  EXPECT_EQ(ran, (std::vector<int64_t>{37, 73, 109}));
  t->Stop();
  Frames(100);
  EXPECT_EQ(ran.size(), 3u) << "no action after Stop";
  ASSERT_EQ(finished.size(), 1u);
  // The wait begun in frame 109 is not cut short by Stop: 109 + 36 = 145.
  EXPECT_EQ(finished[0], (std::pair<int64_t, bool>{145, true})) << "finishes when the wait in progress ends";
}

// Counts before it yields, so the count equals the number of steps taken. It has no end of its
// own; a task running it finishes only through Stop.
engine::Routine Counter(int* steps) {
  while (true) {
    ++*steps;
    co_yield engine::NextFrame{};
  }
}

TEST_F(TaskMgrTest, StopInTheFrameOfStartNeverStepsTheRoutine) {
  int steps = 0;
  auto t = TaskMgr::Run(Counter(&steps));
  Watch(t);
  t->Stop();
  Frames(3);
  EXPECT_EQ(steps, 0);
  // The driver still needs one frame to notice the flag, so Finished comes in frame 1 and not
  // inside Stop.
  EXPECT_EQ(finished, (std::vector<std::pair<int64_t, bool>>{{1, true}}));
}

TEST_F(TaskMgrTest, PauseHoldsTheRoutineAndContinueResumesAtTheNextFrame) {
  int steps = 0;
  auto t = TaskMgr::Run(Counter(&steps));
  Frames(3);
  EXPECT_EQ(steps, 3);
  t->Pause();
  Frames(5);
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(t->Paused());
  t->Continue();
  Frames(1);
  EXPECT_EQ(steps, 4);
  t->Pause();
  t->Stop();
  // Listening only now is early enough, as Stop has not raised Finished yet. A stop also wins over
  // a pause: the task ends in the next frame without Continue.
  Watch(t);
  Frames(1);
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(finished.size(), 1u);
  EXPECT_TRUE(finished[0].second);
}

engine::Routine WaitThenMark(double seconds, std::vector<int64_t>* marks) {
  co_yield engine::WaitSeconds{seconds};
  marks->push_back(engine::FrameLoop::Main().FrameCount());
}

TEST_F(TaskMgrTest, PauseDoesNotCutASecondsWaitShortAndPausedTimeCounts) {
  std::vector<int64_t> marks;
  auto t = TaskMgr::Run(WaitThenMark(0.5, &marks));
  Frames(10);
  t->Pause();
  // The wait began in frame 1 and lasts 36 frames. After 10 + 60 frames the clock is at 70, so the
  // step after Continue falls in frame 71; a wait frozen by the pause would end much later.
  Frames(60);  // the wait ends (frame 37) while paused
  EXPECT_TRUE(marks.empty());
  t->Continue();
  Frames(1);
  EXPECT_EQ(marks, (std::vector<int64_t>{71})) << "resumed in the first frame after Continue";
}

TEST_F(TaskMgrTest, ContinueWithoutPauseAndFlagsOfANeverStartedTask) {
  int steps = 0;
  auto t = TaskMgr::CreateTask(Counter(&steps));
  Watch(t);
  t->Pause();
  t->Continue();
  // Without a driver there is nobody to act on the flags, so even Stop leads to no Finished.
  t->Stop();
  Frames(3);
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(finished.empty()) << "no event for a task never started";
  EXPECT_FALSE(t->Running());
}

TEST_F(TaskMgrTest, HandlersRunInOrderWithTheSameManualValue) {
  std::vector<std::string> order;
  auto t = TaskMgr::Run(TaskMgr::Action());
  t->AddFinishListener(TaskState::FinishedHandler([&](bool m) { order.push_back(std::string("a") + (m ? "1" : "0")); }));
  t->AddFinishListener(TaskState::FinishedHandler([&](bool m) { order.push_back(std::string("b") + (m ? "1" : "0")); }));
  Frames(3);
  EXPECT_EQ(order, (std::vector<std::string>{"a0", "b0"}));
}

TEST_F(TaskMgrTest, ChainedTasksStartEvenWhenTheEarlierWasStopped) {
  int stepsA = 0, stepsB = 0, stepsC = 0;
  auto a = TaskMgr::Run(Counter(&stepsA));
  auto b = TaskMgr::CreateTask(Counter(&stepsB));
  auto c = TaskMgr::CreateTask(Counter(&stepsC));
  // The same link made from either side: b asks to follow a, and a is told to go on with c.
  b->StartWith(a);
  a->ContinueWith(c);
  Frames(2);
  EXPECT_FALSE(b->Running());
  a->Stop();
  // In this frame a finishes and both followers are started, but they take their first step one
  // frame later.
  Frames(1);
  EXPECT_TRUE(b->Running());
  EXPECT_TRUE(c->Running());
  Frames(1);
  EXPECT_EQ(stepsB, 1);
  EXPECT_EQ(stepsC, 1);
}

TEST_F(TaskMgrTest, AChainedTaskWhoseHandleWasDroppedStillStarts) {
  int stepsA = 0, stepsB = 0;
  auto a = TaskMgr::Run(Counter(&stepsA));
  // A weak pointer lets the test see whether the task is alive without keeping it alive itself.
  std::weak_ptr<TaskState> chained;
  {
    auto b = TaskMgr::CreateTask(Counter(&stepsB));
    b->StartWith(a);
    chained = b;
  }
  // The link made by StartWith must own b, or the task would be gone before a finishes.
  ASSERT_FALSE(chained.expired());
  a->Stop();
  Frames(2);
  EXPECT_GE(stepsB, 1);
}

engine::Routine FailsOnSecondStep() {
  // Yielding first puts the throw into a later step, when the frame loop is driving the task and
  // not the caller of Run.
  co_yield engine::NextFrame{};
  throw std::runtime_error("task failure");
}

TEST_F(TaskMgrTest, ExceptionEndsTheDriverWithoutFinishedAndKeepsRunning) {
  skyloft::testing::ConsoleCapture console;
  auto t = TaskMgr::Run(FailsOnSecondStep());
  Watch(t);
  Frames(5);
  EXPECT_TRUE(finished.empty());
  // Running is cleared on the normal way to Finished, which the exception skips, so the task goes
  // on reporting that it runs.
  EXPECT_TRUE(t->Running());
  EXPECT_TRUE(console.Contains("task failure", engine::LogType::Exception));
}

TEST_F(TaskMgrTest, ThrowingHandlerStopsTheHandlersAfterIt) {
  skyloft::testing::ConsoleCapture console;
  bool second = false;
  auto t = TaskMgr::Run(TaskMgr::Action());
  t->AddFinishListener(TaskState::FinishedHandler([](bool) { throw std::runtime_error("handler failure"); }));
  t->AddFinishListener(TaskState::FinishedHandler([&](bool) { second = true; }));
  Frames(3);
  EXPECT_FALSE(second);
  EXPECT_TRUE(console.Contains("handler failure", engine::LogType::Exception));
}

TEST_F(TaskMgrTest, SecondStartOfARunningTaskIsIgnoredAndARestartAfterStopTakesOver) {
  int steps = 0;
  auto t = TaskMgr::Run(Counter(&steps));
  Watch(t);
  t->Start();
  Frames(3);
  // A second driver would step the same routine twice a frame and give 6 here.
  EXPECT_EQ(steps, 3) << "one driver: one step per frame";
  EXPECT_TRUE(finished.empty());
  t->Stop();
  t->Start();
  Frames(1);
  // The old driver finishes (manual, since stopped stays set); the new one
  // steps the routine on from where it stood.
  EXPECT_EQ(finished, (std::vector<std::pair<int64_t, bool>>{{4, true}}));
  EXPECT_EQ(steps, 4);
  EXPECT_TRUE(t->Running());
}

TEST_F(TaskMgrTest, StartingAFinishedTaskAgainFinishesAgain) {
  auto t = TaskMgr::Run(TaskMgr::Action());
  Watch(t);
  Frames(3);
  t->Start();
  Frames(3);
  // The routine is already at its end at the second start after frame 3, so Finished comes in
  // frame 4 without the extra frame the first run took.
  EXPECT_EQ(finished, (std::vector<std::pair<int64_t, bool>>{{2, false}, {4, false}}));
}

engine::Routine Nested(std::vector<int64_t>* marks) {
  marks->push_back(engine::FrameLoop::Main().FrameCount());
  co_yield engine::NextFrame{};
  marks->push_back(engine::FrameLoop::Main().FrameCount());
}

engine::Routine WithNested(std::vector<int64_t>* marks) {
  co_yield Nested(marks);
  marks->push_back(engine::FrameLoop::Main().FrameCount());
}

TEST_F(TaskMgrTest, ANestedRoutineRunsToItsEndBeforeTheDriverGoesOn) {
  std::vector<int64_t> marks;
  auto t = TaskMgr::Run(WithNested(&marks));
  Watch(t);
  Frames(4);
  // The nested routine marks 1 and 2, and the outer one adds its own 2 in the same frame, with no
  // frame lost on the way back.
  EXPECT_EQ(marks, (std::vector<int64_t>{1, 2, 2}));
  // The driver goes on in the step in which the nested routine ended.
  EXPECT_EQ(finished, (std::vector<std::pair<int64_t, bool>>{{2, false}}));
}

}  // namespace
