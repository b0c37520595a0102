#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/loop/frame_loop.h"
#include "support/engine_test.h"

namespace {

using engine::FrameLoop;

// A clock that is not manual (the loop waits for it) but moves only when the
// test's wait says the time has passed.
class SteppedClock : public engine::Clock {
 public:
  double Now() const override { return now; }
  double now = 100;
};

class FrameLoopWaitTest : public skyloft::testing::EngineTest {
 protected:
  void TearDown() override {
    FrameLoop::Main().SetFrameWait({});
    EngineTest::TearDown();
  }
};

// On a real clock the loop hands its wait between frames to the wait it was
// given, with the time left until the next frame is due; frame-loop time then
// moves on by one interval a frame. A manual clock never waits.
TEST_F(FrameLoopWaitTest, TheGivenWaitHoldsTheRate) {
  auto& loop = FrameLoop::Main();
  auto clock = std::make_shared<SteppedClock>();
  loop.SetClock(clock);
  std::vector<double> waits;
  loop.SetFrameWait([&](double seconds) {
    waits.push_back(seconds);
    clock->now += seconds;
  });
  EXPECT_EQ(loop.Run(3), 3);
  ASSERT_EQ(waits.size(), 3u);
  for (double s : waits) EXPECT_NEAR(s, loop.FrameInterval(), 1e-9);
  EXPECT_NEAR(loop.Time(), 2 * loop.FrameInterval(), 1e-9);

  // A wait that overran by a second leaves the next frame behind its time:
  // it does not wait, and the frame after it waits one interval again.
  waits.clear();
  bool overrun = true;
  loop.SetFrameWait([&](double seconds) {
    waits.push_back(seconds);
    clock->now += seconds + (overrun ? 1.0 : 0.0);
    overrun = false;
  });
  loop.Run(3);
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_NEAR(waits[1], loop.FrameInterval(), 1e-9);

  waits.clear();
  loop.SetClock(std::make_shared<engine::ManualClock>());
  loop.Run(2);
  EXPECT_TRUE(waits.empty());
}

}  // namespace
