#include "engine/loop/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace engine {

namespace {

// Lock-free, so the handler may store into it.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kMaxActions = 4;
std::atomic<void (*)()> actions[kMaxActions];
static_assert(std::atomic<void (*)()>::is_always_lock_free);

extern "C" void NoteStopSignal(int sig) {
  int none = 0;
  caughtSignal.compare_exchange_strong(none, sig);
  for (auto& action : actions) {
    if (auto fn = action.load()) fn();
  }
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

bool OnStopSignal(void (*action)()) {
  for (auto& slot : actions) {
    void (*none)() = nullptr;
    if (slot.load() == action || slot.compare_exchange_strong(none, action)) return true;
  }
  return false;
}

int TakeStopSignalStatus() {
  int sig = caughtSignal.exchange(0);
  return sig == 0 ? 0 : 128 + sig;
}

}  // namespace engine
