// The real-clock loop between frames: a wakeable loop starts its next frame
// when another thread wakes it, one that is not keeps its interval, and a
// frame that quits ends the run without waiting out the interval. The frame
// interval here is five seconds, so "early" is plain at any machine load.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/loop/clock.h"
#include "engine/loop/frame_loop.h"
#include "support/engine_test.h"

namespace {

using engine::FrameLoop;
using engine::FramePhase;
using Seconds = std::chrono::duration<double>;

class FrameLoopWakeTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    loop.SetClock(std::make_shared<engine::RealClock>());
    loop.SetFrameRate(0.2);
  }
  void TearDown() override {
    loop.RemoveHook(hook);
    loop.SetWakeable(false);
    loop.SetFrameRate(FrameLoop::kDefaultFrameRate);
    EngineTest::TearDown();
  }
  // Runs two frames, waking the loop from another thread once the first has
  // run; the seconds the two took.
  double TwoFramesWokenBetween() {
    std::thread waker;
    hook = loop.AddHook(FramePhase::EndOfFrame, [&] {
      if (loop.FrameCount() == 1) waker = std::thread([] { FrameLoop::Wake(); });
    });
    const auto start = std::chrono::steady_clock::now();
    loop.Run(2);
    const double took = Seconds(std::chrono::steady_clock::now() - start).count();
    waker.join();
    return took;
  }
  FrameLoop& loop = FrameLoop::Main();
  int hook = 0;
};

TEST_F(FrameLoopWakeTest, AWakeableLoopStartsItsNextFrameWhenWoken) {
  loop.SetWakeable(true);
  EXPECT_LT(TwoFramesWokenBetween(), 2.5);
}

TEST_F(FrameLoopWakeTest, ALoopThatIsNotWakeableKeepsItsInterval) {
  EXPECT_GE(TwoFramesWokenBetween(), 4.5);
}

TEST_F(FrameLoopWakeTest, AFrameThatQuitsEndsTheRunAtOnce) {
  hook = loop.AddHook(FramePhase::EndOfFrame, [&] { loop.Quit(); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(loop.Run(), 1);
  EXPECT_LT(Seconds(std::chrono::steady_clock::now() - start).count(), 2.5);
}

}  // namespace
