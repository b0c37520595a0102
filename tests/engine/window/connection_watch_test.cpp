#include "engine/window/connection_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "support/test_pipe.h"

namespace skyloft::testing {
namespace {

using engine::ConnectionWatch;
using namespace std::chrono_literals;

// The watching thread raises the flag a moment after data comes: the test
// waits for it up to a limit far beyond any scheduling delay, so only a
// watch that misses the data fails, never a slow machine.
bool CameWithin(const ConnectionWatch& watch, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!watch.Came()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// What the flag says of a connection: nothing came, data came, the writer
// hung up. "Nothing" can only be seen as nothing so far, so it is looked at
// after a while in which the thread would have seen anything there.
TEST(ConnectionWatchTest, SaysWhetherSomethingCame) {
  struct Case {
    const char* what;
    bool written;
    bool hungUp;
    bool came;
  };
  const Case cases[] = {
      {"nothing", false, false, false},
      {"data", true, false, true},
      {"the writer gone", false, true, true},
      {"data, then the writer gone", true, true, true},
  };
  for (const Case& c : cases) {
    TestPipe p;
    if (c.written) p.Write();
    if (c.hungUp) p.CloseWriter();
    ConnectionWatch watch(p.Reader());
    ASSERT_TRUE(watch.Watching()) << c.what;
    if (c.came) {
      EXPECT_TRUE(CameWithin(watch, 30s)) << c.what;
    } else {
      std::this_thread::sleep_for(50ms);
      EXPECT_FALSE(watch.Came()) << c.what;
    }
  }
}

// The flag stays up until the reader says it took what was there; it then
// stays down while nothing more comes, and goes up for the next data and for
// data the reader left behind.
TEST(ConnectionWatchTest, TheReaderTakesWhatCameAndHearsTheNext) {
  TestPipe p;
  ConnectionWatch watch(p.Reader());
  p.Write();
  ASSERT_TRUE(CameWithin(watch, 30s));
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(watch.Came()) << "the flag fell before the reader took anything";

  p.Read();
  watch.Taken();
  EXPECT_FALSE(watch.Came());
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(watch.Came()) << "nothing more came";

  p.Write();
  EXPECT_TRUE(CameWithin(watch, 30s)) << "the next data";

  // Taken with the byte still unread: the watch looks again and finds it.
  watch.Taken();
  EXPECT_TRUE(CameWithin(watch, 30s)) << "data left behind";

  // Taken when nothing came changes nothing.
  p.Read();
  watch.Taken();
  watch.Taken();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(watch.Came());
}

// The watch ends promptly however it stands: looking at a quiet connection,
// or waiting for the reader to take what came.
TEST(ConnectionWatchTest, EndsWhileLookingAndWhileWaitingForTheReader) {
  {
    TestPipe p;
    auto watch = std::make_unique<ConnectionWatch>(p.Reader());
    std::this_thread::sleep_for(10ms);
    watch.reset();
  }
  {
    TestPipe p;
    p.Write();
    auto watch = std::make_unique<ConnectionWatch>(p.Reader());
    ASSERT_TRUE(CameWithin(*watch, 30s));
    watch.reset();
  }
  {
    // Ended at once, before its thread has looked.
    TestPipe p;
    ConnectionWatch watch(p.Reader());
  }
}

// Without a connection there is nothing to watch: the flag is always up, so
// a caller that trusts it reads the connection every time.
TEST(ConnectionWatchTest, NoConnectionAlwaysSaysSomethingCame) {
  ConnectionWatch watch(-1);
  EXPECT_FALSE(watch.Watching());
  EXPECT_TRUE(watch.Came());
  watch.Taken();
  EXPECT_TRUE(watch.Came());
}

}  // namespace
}  // namespace skyloft::testing
