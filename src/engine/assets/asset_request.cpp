/*
 * Holds a load back until a later frame than the one that asked, then runs it once when polled.
 */
#include "engine/assets/asset_request.h"

#include "engine/loop/frame_loop.h"

namespace engine {

AssetRequest::AssetRequest(Load load) : load_(std::move(load)), askedInFrame_(FrameLoop::Main().FrameCount()) {}

bool AssetRequest::IsDone() const {
  if (!done_ && FrameLoop::Main().FrameCount() > askedInFrame_) Run();
  return done_;
}

void AssetRequest::Run() const {
  // Set before the load runs, so a failed load counts as done and is not repeated.
  done_ = true;
  try {
    asset_ = load_ ? load_() : nullptr;
  } catch (...) {
    error_ = std::current_exception();
  }
}

AssetPtr AssetRequest::GetAsset() const {
  IsDone();
  if (error_) std::rethrow_exception(error_);
  return asset_;
}

}  // namespace engine
