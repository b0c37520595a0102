// An asynchronous asset load: done in the first frame after the one that
// asked for it (a routine that waits on it resumes there), never inside the
// call that asked. The load itself runs when the frame loop first finds the
// request due; a failure is kept and rethrown by GetAsset.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "engine/assets/asset.h"
#include "engine/loop/async_operation.h"

namespace engine {

class AssetRequest : public AsyncOperation {
 public:
  using Load = std::function<AssetPtr()>;
  explicit AssetRequest(Load load);

  bool IsDone() const override;
  // The loaded asset (none when nothing was found); throws what the load
  // threw. Completes the request first when it is due but not yet polled.
  AssetPtr GetAsset() const;

 private:
  void Run() const;
  Load load_;
  int64_t askedInFrame_;
  mutable bool done_ = false;
  mutable AssetPtr asset_;
  mutable std::exception_ptr error_;
};

}  // namespace engine
