// Routines: resumable procedures written as C++20 coroutines that co_yield
// what they wait for.
//
//   engine::Routine Blink(Image* img) {
//     for (int i = 0; i < 3; ++i) {
//       img->SetActive(false);
//       co_yield engine::WaitSeconds{0.5};
//       img->SetActive(true);
//       co_yield engine::NextFrame{};
//     }
//   }
//
// A Routine is a shared handle to one coroutine frame: copies step the same
// procedure, which can never be rewound. Whoever holds it may step it by hand
// (Step) and read what it waits on (Current); a host component steps it on
// the frame loop (Component::StartRoutine).
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/loop/async_operation.h"

namespace engine {

// Resume in the next frame.
struct NextFrame {};

// Resume in the first frame at which this many seconds of frame-loop time
// have passed since the wait began.
struct WaitSeconds {
  double seconds = 0;
};

class RoutinePromise;

class Routine {
 public:
  using promise_type = RoutinePromise;

  // A null routine: it has no body and counts as ended.
  Routine() = default;
  Routine(std::nullptr_t) {}

  bool IsNull() const { return !frame_; }
  explicit operator bool() const { return frame_ != nullptr; }

  // Runs the body from where it stopped to its next wait instruction.
  // Returns true when it now waits (read the instruction with Current),
  // false when it has ended. A routine that has ended stays ended and a step
  // of it returns false again. An exception escaping the body ends the
  // routine and is rethrown to the caller of this step.
  bool Step();

  bool Done() const;

  // The instruction of the last step that waited. Only valid after Step
  // returned true.
  const struct WaitInstructionHolder& CurrentHolder() const;
  const auto& Current() const;

  // A short description of what the routine waits on, for diagnostics.
  std::string Describe() const;

  friend bool operator==(const Routine& a, const Routine& b) { return a.frame_ == b.frame_; }

 private:
  friend class RoutinePromise;
  struct Frame;
  explicit Routine(std::shared_ptr<Frame> frame) : frame_(std::move(frame)) {}
  std::shared_ptr<Frame> frame_;
};

// What a routine can wait on.
using WaitInstruction = std::variant<NextFrame, WaitSeconds, AsyncOperationPtr, Routine>;

struct WaitInstructionHolder {
  WaitInstruction value;
};

class RoutinePromise {
 public:
  Routine get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { exception_ = std::current_exception(); }

  std::suspend_always yield_value(NextFrame) {
    current_.value = NextFrame{};
    return {};
  }
  // `co_yield nullptr` also waits one frame.
  std::suspend_always yield_value(std::nullptr_t) {
    current_.value = NextFrame{};
    return {};
  }
  std::suspend_always yield_value(WaitSeconds w) {
    current_.value = w;
    return {};
  }
  std::suspend_always yield_value(Routine r) {
    current_.value = std::move(r);
    return {};
  }
  std::suspend_always yield_value(WaitInstruction w) {
    current_.value = std::move(w);
    return {};
  }
  // Any asynchronous operation, held by a shared pointer of its own type.
  template <typename Op>
    requires std::is_base_of_v<AsyncOperation, Op>
  std::suspend_always yield_value(std::shared_ptr<Op> op) {
    current_.value = AsyncOperationPtr(std::move(op));
    return {};
  }

 private:
  friend class Routine;
  WaitInstructionHolder current_{NextFrame{}};
  std::exception_ptr exception_;
};

struct Routine::Frame {
  std::coroutine_handle<RoutinePromise> handle;
  explicit Frame(std::coroutine_handle<RoutinePromise> h) : handle(h) {}
  ~Frame() {
    if (handle) handle.destroy();
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
};

inline Routine RoutinePromise::get_return_object() {
  return Routine(std::make_shared<Routine::Frame>(
      std::coroutine_handle<RoutinePromise>::from_promise(*this)));
}

inline const WaitInstructionHolder& Routine::CurrentHolder() const {
  return frame_->handle.promise().current_;
}

inline const auto& Routine::Current() const { return CurrentHolder().value; }

}  // namespace engine
