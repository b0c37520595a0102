#include "res/res_mgr.h"

#include "core/mono_mgr.h"

namespace MyFramework {

engine::LoadedObject ResMgr::LoadRes(const std::string& resPath) {
  return engine::ApplyInstantiationRule(engine::Resources::Load(resPath));
}

engine::LoadedObject ResMgr::LoadRes(const std::string& resPath, std::type_index type) {
  return engine::ApplyInstantiationRule(engine::Resources::Load(resPath, type));
}

void ResMgr::StartOnHost(engine::Routine routine) { MonoMgr::Instance()->StartCoroutine(std::move(routine)); }

void ResMgr::LoadResAsync(const std::string& resPath, Callback callBack) {
  StartOnHost(LoadResAsyncInternal(resPath, std::move(callBack)));
}

void ResMgr::LoadResAsync(const std::string& resPath, std::type_index type, Callback callBack) {
  StartOnHost(LoadResAsyncInternal(resPath, type, std::move(callBack)));
}

engine::Routine ResMgr::LoadResAsyncInternal(std::string resPath, Callback callBack) {
  return DeliverAsset([resPath] { return engine::Resources::LoadAsync(resPath); }, std::move(callBack));
}

engine::Routine ResMgr::LoadResAsyncInternal(std::string resPath, std::type_index type, Callback callBack) {
  return DeliverAsset([resPath, type] { return engine::Resources::LoadAsync(resPath, type); }, std::move(callBack));
}

void ResMgr::UnloadRes(const engine::AssetPtr& res) { engine::Resources::UnloadAsset(res); }

void ResMgr::UnloadAllUnusedRes() { engine::Resources::UnloadUnusedAssets(); }

}  // namespace MyFramework
