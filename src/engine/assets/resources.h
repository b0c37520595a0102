// Built-in resources: files under the resources folder of the app's assets
// (by default the streaming assets folder + "/Resources"), loaded by their
// path from that folder without extension, "/" between folders
// ("Materials/UIOverlay" is Resources/Materials/UIOverlay.mat).
//
// A resource is decoded once and then shared: two loads of one path give the
// same asset until it is unloaded. Paths are confined to the folder: ".."
// segments and absolute paths name nothing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "engine/assets/asset.h"
#include "engine/assets/asset_request.h"

namespace engine {

class Resources {
 public:
  // The folder: the streaming assets folder + "/Resources".
  static std::string Root();

  // The resource at `path` (any type, or the first file of that path whose
  // type answers `type`); none when there is none. Throws when the file is
  // damaged.
  static AssetPtr Load(const std::string& path);
  static AssetPtr Load(const std::string& path, std::type_index type);
  // The same, completed in a later frame.
  static std::shared_ptr<AssetRequest> LoadAsync(const std::string& path);
  static std::shared_ptr<AssetRequest> LoadAsync(const std::string& path, std::type_index type);

  // Forgets one asset: the next load reads its file again. Holders keep
  // theirs.
  static void UnloadAsset(const AssetPtr& asset);
  // Forgets every asset that nobody but this cache holds; returns how many.
  static size_t UnloadUnusedAssets();
  // Forgets everything and resets the folder; for tests.
  static void Reset();

 private:
  static AssetPtr LoadImpl(const std::string& path, std::optional<std::type_index> type);
};

}  // namespace engine
