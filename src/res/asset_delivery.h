// The one routine behind every asynchronous load of the loaders: it starts the
// read when it first runs (so a read that cannot start ends the routine, never
// the caller of the load), waits for it, applies the instantiation rule (a
// template becomes a new scene object even when nobody waits for it) and hands
// the result to the callback, which may be null.
#pragma once

#include <functional>
#include <memory>

#include "core/delegate.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_request.h"
#include "engine/assets/instantiation_rule.h"
#include "engine/loop/routine.h"

namespace MyFramework {

using AssetCallback = Delegate<void(engine::LoadedObject)>;
using StartAssetRead = std::function<std::shared_ptr<engine::AssetRequest>()>;

engine::Routine DeliverAsset(StartAssetRead startRead, AssetCallback callBack);

// A typed callback as one that takes the loaded object.
template <typename T>
AssetCallback AsLoadedCallback(Delegate<void(engine::LoadResult<T>)> callBack) {
  if (!callBack) return nullptr;
  return AssetCallback([callBack](engine::LoadedObject loaded) { callBack(engine::TypedResult<T>(loaded)); });
}

}  // namespace MyFramework
