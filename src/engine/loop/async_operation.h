// Asynchronous operations that a routine can wait on: web requests, asset,
// resource and scene loads. A routine that yields one resumes in the first
// frame after it reports done.
#pragma once

#include <memory>

namespace engine {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;

  // Polled by the frame loop once per frame for every routine that waits on
  // the operation. Implementations may advance their work here.
  virtual bool IsDone() const = 0;

  // Progress from 0 to 1 where the operation knows it; 0 otherwise.
  virtual float Progress() const { return IsDone() ? 1.0f : 0.0f; }
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

// An operation completed by whoever owns it (tests, simple loaders).
class ManualAsyncOperation : public AsyncOperation {
 public:
  bool IsDone() const override { return done_; }
  void Complete() { done_ = true; }

 private:
  bool done_ = false;
};

}  // namespace engine
