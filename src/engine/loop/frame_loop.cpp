#include "engine/loop/frame_loop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/io/console.h"
#include "engine/loop/stop_signals.h"

namespace engine {

namespace {

// What Wake and the sleep between frames share. Made once and never freed,
// so the network thread may wake the loop while the process ends.
struct WakeState {
  std::mutex mu;
  std::condition_variable cv;
  bool requested = false;
  std::atomic<bool> enabled{false};
};

WakeState& Waker() {
  static WakeState* state = new WakeState;
  return *state;
}

}  // namespace

void FrameLoop::SetWakeable(bool wakeable) {
  WakeState& w = Waker();
  std::lock_guard lock(w.mu);
  w.enabled = wakeable;
  w.requested = false;
}

void FrameLoop::Wake() {
  WakeState& w = Waker();
  if (!w.enabled.load(std::memory_order_relaxed)) return;
  {
    std::lock_guard lock(w.mu);
    w.requested = true;
  }
  w.cv.notify_one();
}

bool FrameLoop::SleepBetweenFrames(double seconds) {
  WakeState& w = Waker();
  if (!w.enabled.load(std::memory_order_relaxed)) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return false;
  }
  std::unique_lock lock(w.mu);
  w.cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return w.requested; });
  const bool woken = w.requested;
  w.requested = false;
  return woken;
}

FrameLoop& FrameLoop::Main() {
  static FrameLoop loop;
  return loop;
}

FrameLoop::FrameLoop() : clock_(std::make_shared<ManualClock>()) {}

void FrameLoop::SetClock(std::shared_ptr<Clock> clock) {
  clock_ = std::move(clock);
  started_ = false;
}

void FrameLoop::RunPhase(FramePhase phase) {
  // The phase's hooks as they stand now: a hook may add or remove hooks, and
  // one removed during the phase still runs in it.
  if (phaseHooks_.size() <= phaseDepth_) phaseHooks_.emplace_back();
  // One list per nesting depth, so a hook that itself runs a frame does not disturb the list being
  // walked.
  auto& fns = phaseHooks_[phaseDepth_];
  for (auto& h : hooks_) {
    // The shared pointer keeps a hook alive even if it removes itself while running.
    if (h.phase == phase) fns.push_back(h.fn);
  }
  ++phaseDepth_;
  for (auto& fn : fns) {
    try {
      (*fn)();
    } catch (const std::exception& ex) {
      Console::Exception(ex.what());
    } catch (...) {
      Console::Exception("unknown exception in the frame loop");
    }
  }
  --phaseDepth_;
  fns.clear();
}

void FrameLoop::RunFrame() {
  if (!started_) {
    origin_ = clock_->Now();
    started_ = true;
  }
  // Comes after the origin is taken, so under a manual clock the first frame's time is one
  // interval, not 0.
  if (clock_->IsManual()) clock_->Advance(FrameInterval());
  double now = clock_->Now() - origin_;
  // The first frame has no predecessor to measure from and counts as one full interval.
  deltaTime_ = frame_ == 0 ? FrameInterval() : now - time_;
  time_ = now;
  ++frame_;
  inFrame_ = true;
  routines_.BeginFrame(frame_, time_);

  RunPhase(FramePhase::Input);

  // Messages posted from now on wait for the next frame.
  auto messages = std::move(messages_);
  // A moved-from container has no guaranteed content, so it is emptied before messages can post
  // new ones.
  messages_.clear();
  for (auto& m : messages) {
    try {
      m();
    } catch (const std::exception& ex) {
      Console::Exception(ex.what(), "while delivering a message");
    } catch (...) {
      Console::Exception("unknown exception", "while delivering a message");
    }
  }
  RunPhase(FramePhase::Messages);
  RunPhase(FramePhase::Scene);
  routines_.Tick(frame_, time_);
  RunPhase(FramePhase::Routines);
  RunPhase(FramePhase::Late);
  RunPhase(FramePhase::EndOfFrame);
  inFrame_ = false;
}

void FrameLoop::RunFrames(int64_t n) {
  for (int64_t i = 0; i < n; ++i) RunFrame();
}

// The condition is tested before each frame and once after the last, so maxFrames of 0 still tests
// it.
bool FrameLoop::RunUntil(const std::function<bool()>& done, int64_t maxFrames) {
  for (int64_t i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    RunFrame();
  }
  return done();
}

void FrameLoop::RunFor(double seconds) {
  // The small margin absorbs rounding: ten steps of 0.1 add up to just under 1.0 and would
  // otherwise cost an eleventh frame.
  double end = time_ + seconds - 1e-9;
  while (time_ < end) RunFrame();
}

int64_t FrameLoop::Run(int64_t maxFrames) {
  int64_t ran = 0;
  const bool real = !clock_->IsManual();
  double next = clock_->Now();
  while (!quitRequested_ && systemEndStatus_ == 0 && (maxFrames <= 0 || ran < maxFrames)) {
    if (int status = TakeStopSignalStatus()) {
      EndBySystem(status);
      break;
    }
    RunFrame();
    ++ran;
    // The last frame (a quit asked for, the count run) ends the run now, not
    // an interval later.
    if (quitRequested_ || systemEndStatus_ != 0 || (maxFrames > 0 && ran >= maxFrames)) break;
    if (real) {
      next += FrameInterval();
      double now = clock_->Now();
      if (next > now) {
        // Woken early, the frames go on at their interval from now.
        if (SleepBetweenFrames(next - now)) next = clock_->Now();
      } else if (now - next > 0.25) {
        next = now;  // fell far behind (a breakpoint, a stall): do not race to catch up
      }
    }
  }
  return ran;
}

void FrameLoop::EndBySystem(int exitStatus) {
  // The first nonzero status stays; 0 means no end was requested.
  if (systemEndStatus_ == 0) systemEndStatus_ = exitStatus;
}

void FrameLoop::Post(std::function<void()> message) {
  messages_.push_back(std::move(message));
  // A wakeable loop delivers it at once, in the next frame, without a sleep.
  Wake();
}

int FrameLoop::AddHook(FramePhase phase, std::function<void()> hook) {
  int id = nextHookId_++;
  hooks_.push_back({id, phase, std::make_shared<const std::function<void()>>(std::move(hook))});
  return id;
}

void FrameLoop::RemoveHook(int id) {
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    if (it->id == id) {
      hooks_.erase(it);
      return;
    }
  }
}

void FrameLoop::DropRoutinesAndMessages() {
  // A message or routine destroyed here may post or start another.
  while (routines_.Count() > 0 || !messages_.empty()) {
    routines_.Clear();
    auto messages = std::move(messages_);
    messages_.clear();
    messages.clear();
  }
}

void FrameLoop::ResetForTests() {
  DropRoutinesAndMessages();
  clock_ = std::make_shared<ManualClock>();
  frameRate_ = kDefaultFrameRate;
  started_ = false;
  time_ = 0;
  deltaTime_ = 0;
  frame_ = 0;
  quitRequested_ = false;
  systemEndStatus_ = 0;
  routines_.BeginFrame(0, 0);
}

}  // namespace engine
