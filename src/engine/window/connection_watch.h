// Watches a connection for something to read on a thread of its own, so that
// the frame loop need not look at it every frame: the thread sleeps in the
// kernel until data (or a hang-up, or an error) comes, raises a flag the
// frame reads for the cost of a load, and then waits, without polling, until
// the reader says it has taken what was there. A connection with nothing
// coming costs no wake-up at all.
#pragma once

#include <atomic>
#include <thread>

namespace engine {

class ConnectionWatch {
 public:
  // Starts watching `fd` (not owned). A watch that cannot start (no thread or
  // no way to stop one) says so through Watching(), and Came() is then always
  // true, so a caller that trusts it never misses input.
  explicit ConnectionWatch(int fd);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  bool Watching() const { return thread_.joinable(); }
  // Something came on the connection since the last Taken() (or since the
  // watch began): it is readable, hung up or in error.
  bool Came() const { return !Watching() || state_.load(std::memory_order_acquire) == kCame; }
  // The caller has read what was on the connection: the watch looks again,
  // and Came() turns true once more data comes (at once if some is left).
  void Taken();

 private:
  static constexpr int kLooking = 0;
  static constexpr int kCame = 1;
  static constexpr int kStopping = 2;

  void Watch();

  int fd_;
  int stopFd_ = -1;
  std::atomic<int> state_{kLooking};
  std::thread thread_;
};

}  // namespace engine
