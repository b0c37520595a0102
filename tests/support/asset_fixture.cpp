/*
 * Builds throwaway asset packages on disk and points the engine at them. AddPackage writes a zip
 * and notes its dependencies in deps_, which WriteManifest turns into the main package, so
 * WriteManifest belongs after the last AddPackage.
 */
#include "support/asset_fixture.h"

#include <filesystem>

#include "engine/assets/asset_package.h"
#include "engine/assets/asset_package_manifest.h"
#include "engine/assets/resources.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/io/zip_archive.h"
#include "support/engine_test.h"

namespace skyloft::testing {

AssetFolder::AssetFolder() : dir_(MakeTempDir("skyloft-assets")) {
  engine::fs::CreateDirectories(dir_ + "/Android");
  engine::Paths::SetStreamingAssetsPath(dir_);
  engine::Resources::Reset();
  engine::AssetPackage::ResetOpenCounts();
}

AssetFolder::~AssetFolder() {
  engine::Resources::Reset();
  RemoveTree(dir_);
}

void AssetFolder::AddPackage(const std::string& name, const std::map<std::string, std::string>& entries,
                             const std::vector<std::string>& directDependencies) {
  engine::ZipWriter zip(PackagePath(name));
  for (auto& [entry, content] : entries) zip.Add(entry, content);
  zip.Close();
  // Adding the same name again replaces its dependencies instead of joining them to the earlier
  // ones.
  deps_[name] = directDependencies;
}

void AssetFolder::WriteManifest() {
  engine::ZipWriter zip(PackagePath(engine::AssetPackage::kMainPackageName));
  zip.Add(engine::AssetPackage::kManifestEntry, engine::AssetPackageManifest::Build(deps_));
  zip.Close();
}

void AssetFolder::AddResource(const std::string& relativePath, const std::string& content) {
  std::string path = dir_ + "/Resources/" + relativePath;
  // relativePath may hold subfolders: for ui/a.txt the folder Resources/ui has to exist before the
  // file is written.
  engine::fs::CreateDirectories(engine::fs::DirectoryName(path));
  engine::fs::WriteAllText(path, content);
}

}  // namespace skyloft::testing
