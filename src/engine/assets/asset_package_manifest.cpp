/*
 * Reads and writes the JSON list of packages with their dependencies. Build does the graph work
 * once, turning direct dependencies into complete, ordered lists; Parse checks the shape of the
 * document and stores those lists as they stand, so a dependency query is a plain lookup.
 */
#include "engine/assets/asset_package_manifest.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace engine {

std::shared_ptr<AssetPackageManifest> AssetPackageManifest::Parse(const std::string& json) {
  // Parse errors yield a discarded value instead of an exception, so the check below reports them
  // like a wrong shape.
  auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("packages") || !doc["packages"].is_array()) {
    throw std::runtime_error("the asset package manifest is not a {\"packages\": [...]} document");
  }
  auto m = std::make_shared<AssetPackageManifest>();
  for (auto& p : doc["packages"]) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
      throw std::runtime_error("the asset package manifest has a package without a name");
    }
    std::string name = p["name"].get<std::string>();
    std::vector<std::string> deps;
    // A missing dependency list means none; one of the wrong type is an error.
    if (auto it = p.find("dependencies"); it != p.end()) {
      if (!it->is_array()) throw std::runtime_error("the dependencies of package " + name + " are not a list");
      for (auto& d : *it) {
        if (!d.is_string()) throw std::runtime_error("a dependency of package " + name + " is not a name");
        deps.push_back(d.get<std::string>());
      }
    }
    if (m->all_.count(name)) throw std::runtime_error("the asset package manifest lists package " + name + " twice");
    m->order_.push_back(name);
    m->all_[name] = std::move(deps);
  }
  return m;
}

std::vector<std::string> AssetPackageManifest::GetAllDependencies(const std::string& name) const {
  auto it = all_.find(name);
  return it == all_.end() ? std::vector<std::string>{} : it->second;
}

std::string AssetPackageManifest::Build(const std::map<std::string, std::vector<std::string>>& direct) {
  // Depth-first: a package comes after everything it needs.
  std::vector<std::string> order;
  std::set<std::string> done, visiting;
  std::function<void(const std::string&)> visit = [&](const std::string& n) {
    if (done.count(n)) return;
    // Meeting a package whose own visit has not finished means a cycle: with a needing b and b
    // needing a, visiting a, then b, reaches a again. A package that names itself is caught the
    // same way.
    if (visiting.count(n)) throw std::runtime_error("asset packages depend on each other in a cycle through " + n);
    visiting.insert(n);
    for (auto& d : direct.at(n)) {
      if (!direct.count(d)) throw std::runtime_error("package " + n + " depends on " + d + ", which is no package");
      visit(d);
    }
    visiting.erase(n);
    done.insert(n);
    order.push_back(n);
  };
  for (auto& [n, _] : direct) visit(n);

  std::map<std::string, std::set<std::string>> closure;
  for (auto& n : order) {
    auto& c = closure[n];
    for (auto& d : direct.at(n)) {
      c.insert(d);
      // The order puts d before n, so the closure of d is already complete. With ui needing icons
      // and icons needing fonts, ui gets icons and then fonts from the closure of icons.
      c.insert(closure[d].begin(), closure[d].end());
    }
  }
  nlohmann::json packages = nlohmann::json::array();
  for (auto& n : order) {
    nlohmann::json deps = nlohmann::json::array();
    // The closure is a set sorted by name, so the list is rebuilt by walking the opening order: ui
    // gets fonts before icons.
    for (auto& o : order) {
      if (closure[n].count(o)) deps.push_back(o);
    }
    packages.push_back({{"name", n}, {"dependencies", deps}});
  }
  return nlohmann::json{{"packages", packages}}.dump(2) + "\n";
}

}  // namespace engine
