#include "engine/window/connection_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace engine {

ConnectionWatch::ConnectionWatch(int fd) : fd_(fd) {
  if (fd_ < 0) return;
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) return;
  try {
    thread_ = std::thread([this] { Watch(); });
  } catch (const std::system_error&) {
    close(stopFd_);
    stopFd_ = -1;
  }
}

ConnectionWatch::~ConnectionWatch() {
  if (thread_.joinable()) {
    state_.store(kStopping, std::memory_order_release);
    state_.notify_all();
    const std::uint64_t one = 1;
    while (write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (stopFd_ >= 0) close(stopFd_);
}

void ConnectionWatch::Taken() {
  int came = kCame;
  if (state_.compare_exchange_strong(came, kLooking, std::memory_order_acq_rel)) state_.notify_all();
}

void ConnectionWatch::Watch() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (state_.load(std::memory_order_acquire) == kStopping || (n > 0 && fds[1].revents)) return;
    // Data, a hang-up, an error of the connection or of the poll itself: the
    // reader looks, and finds out which.
    int looking = kLooking;
    state_.compare_exchange_strong(looking, kCame, std::memory_order_acq_rel);
    // Until the reader has taken it, the connection stays readable: wait for
    // its word instead of polling again.
    for (int s = state_.load(std::memory_order_acquire); s == kCame; s = state_.load(std::memory_order_acquire)) {
      state_.wait(kCame, std::memory_order_acquire);
    }
    if (state_.load(std::memory_order_acquire) == kStopping) return;
  }
}

}  // namespace engine
