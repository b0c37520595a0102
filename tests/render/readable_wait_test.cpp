#include "engine/window/readable_wait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "support/test_pipe.h"

namespace skyloft::testing {
namespace {

using engine::WaitReadable;
using namespace std::chrono_literals;

TEST(ReadableWaitTest, SaysWhetherSomethingCameWithinTheTime) {
  struct Case {
    const char* what;
    bool written;
    bool hungUp;
    double seconds;
    bool readable;
  };
  const Case cases[] = {
      {"nothing", false, false, 0.02, false},
      {"nothing, no time", false, false, 0, false},
      {"nothing, a negative time", false, false, -1, false},
      {"nothing, not a number", false, false, std::nan(""), false},
      {"data waiting", true, false, 30, true},
      {"data waiting, no time", true, false, 0, true},
      {"the writer gone", false, true, 30, true},
  };
  for (const Case& c : cases) {
    TestPipe p;
    if (c.written) p.Write();
    if (c.hungUp) p.CloseWriter();
    EXPECT_EQ(WaitReadable(p.Reader(), c.seconds), c.readable) << c.what;
  }
}

// What comes during the wait ends it: the wait is long, so a wait that
// missed it would fail only after its time.
TEST(ReadableWaitTest, DataComingDuringTheWaitEndsIt) {
  TestPipe p;
  std::thread writer([&p] {
    std::this_thread::sleep_for(50ms);
    p.Write();
  });
  EXPECT_TRUE(WaitReadable(p.Reader(), 60));
  writer.join();
}

void Ignore(int) {}

// A signal taken during the wait is no input: the wait goes on for its time.
TEST(ReadableWaitTest, ASignalDoesNotEndTheWait) {
  TestPipe p;
  struct sigaction action {}, old{};
  action.sa_handler = Ignore;  // no SA_RESTART: ppoll fails with EINTR
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  const pthread_t waiter = pthread_self();
  std::thread signaller([waiter] {
    std::this_thread::sleep_for(20ms);
    pthread_kill(waiter, SIGUSR1);
  });
  EXPECT_FALSE(WaitReadable(p.Reader(), 0.3));
  signaller.join();
  sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
}  // namespace skyloft::testing
