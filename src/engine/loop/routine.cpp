#include "engine/loop/routine.h"

#include <sstream>

namespace engine {

bool Routine::Step() {
  if (!frame_ || !frame_->handle || frame_->handle.done()) return false;
  frame_->handle.resume();
  auto& promise = frame_->handle.promise();
  if (promise.exception_) {
    // The body threw: the coroutine sits at its final suspend point and stays
    // there, so the routine is ended for good. Hand the exception over once.
    auto ex = promise.exception_;
    promise.exception_ = nullptr;
    std::rethrow_exception(ex);
  }
  return !frame_->handle.done();
}

bool Routine::Done() const { return !frame_ || !frame_->handle || frame_->handle.done(); }

std::string Routine::Describe() const {
  if (Done()) return "ended";
  const auto& w = Current();
  std::ostringstream out;
  if (std::holds_alternative<NextFrame>(w)) {
    out << "next frame";
  } else if (auto* s = std::get_if<WaitSeconds>(&w)) {
    out << s->seconds << " seconds";
  } else if (std::holds_alternative<AsyncOperationPtr>(w)) {
    out << "asynchronous operation";
  } else {
    out << "nested routine";
  }
  return out.str();
}

}  // namespace engine
