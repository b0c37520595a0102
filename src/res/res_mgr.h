// Loads built-in resources by path ("Materials/UIOverlay"), synchronously or
// on a routine of the MonoMgr host. A template resource becomes a new scene
// object at the origin, at the top of the scene; any other asset is shared.
// Keeps nothing itself: every call goes to the engine's resources.
#pragma once

#include <string>
#include <typeindex>

#include "core/delegate.h"
#include "core/single_base.h"
#include "engine/assets/asset.h"
#include "engine/assets/instantiation_rule.h"
#include "engine/assets/resources.h"
#include "engine/loop/routine.h"
#include "res/asset_delivery.h"

namespace MyFramework {

class ResMgr : public SingleBase<ResMgr> {
 public:
  using Callback = Delegate<void(engine::LoadedObject)>;
  template <typename T>
  using TypedCallback = Delegate<void(engine::LoadResult<T>)>;

  // The resource, or a new scene object for a template; none when nothing
  // is found.
  engine::LoadedObject LoadRes(const std::string& resPath);
  engine::LoadedObject LoadRes(const std::string& resPath, std::type_index type);
  template <typename T>
  engine::LoadResult<T> LoadRes(const std::string& resPath) {
    return engine::TypedResult<T>(LoadRes(resPath, std::type_index(typeid(T))));
  }

  // The same, read in a later frame; the callback (may be null) gets the
  // result, none when nothing was found. A template is instantiated even
  // without a callback.
  void LoadResAsync(const std::string& resPath, Callback callBack);
  void LoadResAsync(const std::string& resPath, std::type_index type, Callback callBack);
  template <typename T>
  void LoadResAsync(const std::string& resPath, TypedCallback<T> callBack) {
    StartOnHost(LoadResAsyncInternal<T>(resPath, std::move(callBack)));
  }

  engine::Routine LoadResAsyncInternal(std::string resPath, Callback callBack);
  engine::Routine LoadResAsyncInternal(std::string resPath, std::type_index type, Callback callBack);
  template <typename T>
  engine::Routine LoadResAsyncInternal(std::string resPath, TypedCallback<T> callBack) {
    return LoadResAsyncInternal(std::move(resPath), std::type_index(typeid(T)), AsLoadedCallback<T>(std::move(callBack)));
  }

  // Releases one asset; the next load reads it again.
  void UnloadRes(const engine::AssetPtr& res);
  void UnloadAllUnusedRes();

 private:
  friend class SingleBase<ResMgr>;
  ResMgr() = default;
  static void StartOnHost(engine::Routine routine);
};

}  // namespace MyFramework
