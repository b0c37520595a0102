// The rule every loader applies to what it loaded: a template becomes a new
// scene object at the world origin, with no rotation and no parent (at the
// top of the scene), and that object is the result; any other asset is
// handed out as it is, shared with every other holder.
#pragma once

#include <typeindex>

#include "engine/assets/asset.h"

namespace engine {

LoadedObject ApplyInstantiationRule(const AssetPtr& asset);

// The typed result of a load: the new object for T = SceneObject, the value
// for an asset of type T, none for anything else.
template <typename T>
LoadResult<T> TypedResult(const LoadedObject& loaded) {
  if constexpr (std::is_same_v<T, SceneObject>) {
    return loaded.GetSceneObject();
  } else {
    return loaded.template As<T>();
  }
}

}  // namespace engine
