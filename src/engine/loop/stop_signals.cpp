#include "engine/loop/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace engine {

namespace {

// Lock-free, so the handler may store into it.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteStopSignal(int sig) {
  int none = 0;
  caughtSignal.compare_exchange_strong(none, sig);
}

}  // namespace

void CatchStopSignals() {
  static const bool installed = [] {
    struct sigaction sa {};
    sa.sa_handler = NoteStopSignal;
    sigemptyset(&sa.sa_mask);
    // Sleeps and polls carry on; the loop looks at the note every frame.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    return true;
  }();
  (void)installed;
}

int TakeStopSignalStatus() {
  int sig = caughtSignal.exchange(0);
  return sig == 0 ? 0 : 128 + sig;
}

}  // namespace engine
