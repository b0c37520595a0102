#include "res/ab_mgr.h"

#include <stdexcept>

#include "core/log_mgr.h"
#include "core/mono_mgr.h"
#include "engine/io/paths.h"

namespace MyFramework {

std::string ABMgr::Url() const { return engine::Paths::StreamingAssetsPath() + "/Android/"; }

ABMgr::AssetPath ABMgr::Split(const std::string& path) {
  auto slash = path.find('/');
  if (slash == std::string::npos) {
    throw std::invalid_argument("asset path \"" + path + "\" names no asset: it must be package/asset");
  }
  auto next = path.find('/', slash + 1);
  // For "ui/Canvas/x" the slashes are at 2 and 9, so the asset is the 6 characters "Canvas"; text
  // from a second slash on is dropped.
  return {path.substr(0, slash), path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1)};
}

engine::AssetPackagePtr ABMgr::OpenPackage(const std::string& name) {
  try {
    return engine::AssetPackage::Open(Url() + name);
  } catch (const std::exception& e) {
    LogMgr::Error(e.what());
    return nullptr;
  }
}

void ABMgr::LoadAb(const std::string& abName) {
  // A null entry counts as held too, so a failed package is not tried again until UnLoad or Clear
  // removes it.
  if (loadedBundles.count(abName)) return;
  if (!mainBundle) {
    // Opened without the catch of OpenPackage: a missing main package is
    // raised to the caller, and the next load tries again.
    auto main = engine::AssetPackage::Open(Url() + MainAbName);
    manifest = main->ReadManifest();
    // Set only after the manifest was read: if ReadManifest throws, this stays null and no later
    // load reaches the loop below without a manifest.
    mainBundle = main;
  }
  for (auto& dep : manifest->GetAllDependencies(abName)) {
    if (!loadedBundles.count(dep)) loadedBundles[dep] = OpenPackage(dep);
  }
  loadedBundles[abName] = OpenPackage(abName);
}

const engine::AssetPackage& ABMgr::PackageFor(const AssetPath& p) {
  LoadAb(p.package);
  // The entry exists by now, since LoadAb either stores one, null on failure, or throws.
  auto& pkg = loadedBundles.at(p.package);
  if (!pkg) throw std::runtime_error("asset package " + p.package + " could not be opened (" + Url() + p.package + ")");
  return *pkg;
}

engine::LoadedObject ABMgr::LoadRes(const std::string& path) {
  auto p = Split(path);
  return engine::ApplyInstantiationRule(PackageFor(p).Load(p.asset));
}

engine::LoadedObject ABMgr::LoadRes(const std::string& path, std::type_index type) {
  auto p = Split(path);
  return engine::ApplyInstantiationRule(PackageFor(p).Load(p.asset, type));
}

std::shared_ptr<engine::AssetRequest> ABMgr::StartRead(const std::string& path, std::optional<std::type_index> type) {
  auto p = Split(path);
  const auto& pkg = PackageFor(p);
  return type ? pkg.LoadAsync(p.asset, *type) : pkg.LoadAsync(p.asset);
}

void ABMgr::StartOnHost(engine::Routine routine) { MonoMgr::Instance()->StartCoroutine(std::move(routine)); }

void ABMgr::LoadResAsync(const std::string& path, Callback callBack) {
  StartOnHost(LoadResAsyncInternal(path, std::move(callBack)));
}

void ABMgr::LoadResAsync(const std::string& path, std::type_index type, Callback callBack) {
  StartOnHost(LoadResAsyncInternal(path, type, std::move(callBack)));
}

engine::Routine ABMgr::LoadResAsyncInternal(std::string path, Callback callBack) {
  return DeliverAsset([this, path] { return StartRead(path, std::nullopt); }, std::move(callBack));
}

engine::Routine ABMgr::LoadResAsyncInternal(std::string path, std::type_index type, Callback callBack) {
  return DeliverAsset([this, path, type] { return StartRead(path, type); }, std::move(callBack));
}

void ABMgr::UnLoad(const std::string& abName) {
  auto it = loadedBundles.find(abName);
  if (it == loadedBundles.end()) return;
  if (it->second) it->second->Unload();
  loadedBundles.erase(it);
}

void ABMgr::Clear() {
  for (auto& [name, pkg] : loadedBundles) {
    if (pkg) pkg->Unload();
  }
  loadedBundles.clear();
}

}  // namespace MyFramework
