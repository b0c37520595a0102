#include "engine/window/readable_wait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>

namespace engine {

bool WaitReadable(int fd, double seconds) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(
                                      std::isfinite(seconds) && seconds > 0 ? seconds : 0.0));
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - clock::now()).count();
    timespec timeout{};
    if (left > 0) {
      timeout.tv_sec = static_cast<time_t>(left / 1000000000);
      timeout.tv_nsec = static_cast<long>(left % 1000000000);
    }
    pollfd p{fd, POLLIN, 0};
    const int n = ppoll(&p, 1, &timeout, nullptr);
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;
    // A signal: the wait goes on for the time that is left (none left: one
    // more look without waiting).
  }
}

}  // namespace engine
