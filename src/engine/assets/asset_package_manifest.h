// The manifest of the asset packages, kept in the main package: for every
// package, all the packages it depends on, directly or not, in the order in
// which they must be opened. The packing step of the build writes it:
//
//   {"packages": [{"name": "ui", "dependencies": ["fonts", "icons"]}, ...]}
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AssetPackageManifest {
 public:
  // Throws std::runtime_error on a malformed manifest.
  static std::shared_ptr<AssetPackageManifest> Parse(const std::string& json);

  // Every package `name` depends on, directly or indirectly, in the
  // manifest's order; empty for a package without dependencies or one the
  // manifest does not list.
  std::vector<std::string> GetAllDependencies(const std::string& name) const;
  std::vector<std::string> GetAllPackages() const { return order_; }

  // Builds a manifest from the direct dependencies of each package: the
  // lists become the complete ones, dependencies before their dependants.
  // Throws on a dependency that is not a package or on a cycle.
  static std::string Build(const std::map<std::string, std::vector<std::string>>& directDependencies);

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::vector<std::string>> all_;
};

}  // namespace engine
