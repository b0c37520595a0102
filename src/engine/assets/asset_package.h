// An asset package: a zip archive of assets addressed by asset name (the
// entry's file name without folders and extension). Several entries may share
// a name when they differ in type ("Back.png" and "Back.json"); a load names
// the type it wants, or takes the first in archive order.
//
// An asset is decoded on its first load and then shared: two loads of one
// name from one open package give the same asset. Unloading closes the file;
// the assets already read stay alive with their holders, and reads that come
// later give none.
//
// Open packages are known by name while they are open, so a template can
// refer to a sprite of another package that is open ("icons/Download").
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_request.h"

namespace engine {

class ZipArchive;
class AssetPackageManifest;

class AssetPackage : public std::enable_shared_from_this<AssetPackage> {
 public:
  // Opens the package file at `path`; its name is the file name. Throws
  // std::runtime_error naming the file when it is missing or not a package.
  static std::shared_ptr<AssetPackage> Open(const std::string& path);
  // A package of this name that is open now; none when there is none.
  static std::shared_ptr<AssetPackage> FindOpen(const std::string& name);
  // How often a package file was opened in this process; for diagnostics and
  // the tests of the loaders' opening rules.
  static int TimesOpened(const std::string& path);
  static void ResetOpenCounts();

  ~AssetPackage();
  AssetPackage(const AssetPackage&) = delete;
  AssetPackage& operator=(const AssetPackage&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  bool IsOpen() const { return archive_ != nullptr; }
  // The asset names, each once, in archive order.
  std::vector<std::string> AssetNames() const;
  bool Contains(const std::string& assetName) const;

  // The asset of that name: the first entry of that name (any type), or the
  // first whose type answers `type`. None when the package has no such asset
  // or is closed. Throws when the entry's content is damaged.
  AssetPtr Load(const std::string& assetName) const;
  AssetPtr Load(const std::string& assetName, std::type_index type) const;
  // The same, completed in a later frame.
  std::shared_ptr<AssetRequest> LoadAsync(const std::string& assetName) const;
  std::shared_ptr<AssetRequest> LoadAsync(const std::string& assetName, std::type_index type) const;

  // The manifest kept in a main package; throws when there is none.
  std::shared_ptr<AssetPackageManifest> ReadManifest() const;

  // Closes the file. Assets already read stay alive with whoever holds them.
  void Unload();

  // The entry name of the manifest in a main package.
  static constexpr const char* kManifestEntry = "AssetPackageManifest.json";
  // The main package's name: it holds only the manifest.
  static constexpr const char* kMainPackageName = "Android";

 private:
  explicit AssetPackage(std::string path);
  AssetPtr LoadEntry(const std::string& entry) const;
  std::optional<std::string> FindEntry(const std::string& assetName, std::optional<std::type_index> type) const;

  std::string path_;
  std::string name_;
  std::unique_ptr<ZipArchive> archive_;
  // asset name -> its entries in archive order
  std::map<std::string, std::vector<std::string>> entries_;
  std::vector<std::string> order_;
  mutable std::map<std::string, AssetPtr> loaded_;  // by entry name
};

using AssetPackagePtr = std::shared_ptr<AssetPackage>;

}  // namespace engine
