// Writes asset packages and resources into a temporary streaming assets
// folder, the way the build lays them out: <folder>/Android/<package> zip
// files, the main package "Android" with the manifest, <folder>/Resources/.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace skyloft::testing {

class AssetFolder {
 public:
  // Makes the folder and points the engine's streaming assets path at it.
  AssetFolder();
  ~AssetFolder();
  AssetFolder(const AssetFolder&) = delete;
  AssetFolder& operator=(const AssetFolder&) = delete;

  const std::string& Path() const { return dir_; }
  std::string PackagePath(const std::string& name) const { return dir_ + "/Android/" + name; }

  // entries: entry name -> content. Writes the package file at once.
  void AddPackage(const std::string& name, const std::map<std::string, std::string>& entries,
                  const std::vector<std::string>& directDependencies = {});
  // Writes the main package with the manifest of every package added.
  void WriteManifest();
  void AddResource(const std::string& relativePath, const std::string& content);

 private:
  std::string dir_;
  std::map<std::string, std::vector<std::string>> deps_;
};

}  // namespace skyloft::testing
