// The asset package loader. An asset is addressed as package name, "/",
// asset name ("ui/Canvas"). A package is opened on first need, after every
// package it depends on (from the manifest in the main package "Android"),
// and kept by name until UnLoad or Clear. A template that is loaded becomes a
// new scene object at the origin, at the top of the scene; other assets are
// shared.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "core/delegate.h"
#include "core/single_base.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_package.h"
#include "engine/assets/asset_package_manifest.h"
#include "engine/assets/instantiation_rule.h"
#include "engine/loop/routine.h"
#include "engine/scene/scene_object.h"
#include "res/asset_delivery.h"

namespace MyFramework {

class ABMgr : public SingleBase<ABMgr> {
 public:
  using Callback = Delegate<void(engine::LoadedObject)>;
  template <typename T>
  using TypedCallback = Delegate<void(engine::LoadResult<T>)>;

  // The folder of all package files: streaming assets + "/Android/".
  std::string Url() const;
  static constexpr const char* MainAbName = "Android";

  // Opens `abName` and everything it depends on, dependencies first; does
  // nothing when it is held. A package file that cannot be opened is held as
  // none (and reported to the console); the manifest's failure is raised.
  void LoadAb(const std::string& abName);

  // The asset at `path`, or a new scene object when it is a template; none
  // when the package lacks it. Throws for a path without "/" and for a
  // package that could not be opened.
  engine::LoadedObject LoadRes(const std::string& path);
  engine::LoadedObject LoadRes(const std::string& path, std::type_index type);
  template <typename T>
  engine::LoadResult<T> LoadRes(const std::string& path) {
    return engine::TypedResult<T>(LoadRes(path, std::type_index(typeid(T))));
  }

  // The same on a routine of the MonoMgr host: the packages open inside this
  // call, the asset is read in a later frame, then the callback (may be
  // null) gets the result. The errors of LoadRes end the routine instead
  // and the callback is never called.
  void LoadResAsync(const std::string& path, Callback callBack);
  void LoadResAsync(const std::string& path, std::type_index type, Callback callBack);
  template <typename T>
  void LoadResAsync(const std::string& path, TypedCallback<T> callBack) {
    StartOnHost(LoadResAsyncInternal<T>(path, std::move(callBack)));
  }

  engine::Routine LoadResAsyncInternal(std::string path, Callback callBack);
  engine::Routine LoadResAsyncInternal(std::string path, std::type_index type, Callback callBack);
  template <typename T>
  engine::Routine LoadResAsyncInternal(std::string path, TypedCallback<T> callBack) {
    return LoadResAsyncInternal(std::move(path), std::type_index(typeid(T)), AsLoadedCallback<T>(std::move(callBack)));
  }

  // Closes a held package (its assets already read stay alive) and forgets
  // it; its dependencies stay open.
  void UnLoad(const std::string& abName);
  // Closes and forgets every held package; the main package and the
  // manifest stay.
  void Clear();

  std::map<std::string, engine::AssetPackagePtr> loadedBundles;
  engine::AssetPackagePtr mainBundle;
  std::shared_ptr<engine::AssetPackageManifest> manifest;

 private:
  friend class SingleBase<ABMgr>;
  ABMgr() = default;

  struct AssetPath {
    std::string package;
    std::string asset;
  };
  static AssetPath Split(const std::string& path);
  engine::AssetPackagePtr OpenPackage(const std::string& name);
  // Opens the packages and returns the held package; throws when it failed.
  const engine::AssetPackage& PackageFor(const AssetPath& p);
  std::shared_ptr<engine::AssetRequest> StartRead(const std::string& path, std::optional<std::type_index> type);
  static void StartOnHost(engine::Routine routine);
};

}  // namespace MyFramework
