/*
 * Translates between references in template JSON and live objects, components and assets. While a
 * TemplateScope lives, the JSON conversions in the header reach it through Current, let it find
 * the object under its root, and use PickComponent when the field wants a component. Asset
 * references need no scope: AssetOrigins::Load sends them to the built-in resources or to an open
 * package. AssetOrigins also remembers where values came from, so that writing a field can name
 * its asset again.
 */
#include "engine/assets/template_references.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/assets/asset_package.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/io/console.h"

namespace engine {

namespace {
// The innermost scope of this thread; a tree built on another thread has its own.
thread_local TemplateScope* current = nullptr;

// The weak pointer lets an entry notice that its value is gone without keeping it alive.
struct Origin {
  std::weak_ptr<void> value;
  nlohmann::json reference;
};
std::map<const void*, Origin>& Origins() {
  static std::map<const void*, Origin> m;
  return m;
}

bool IsUnder(const SceneObject* root, const SceneObject* obj) {
  for (const SceneObject* o = obj; o; o = o->Parent()) {
    if (o == root) return true;
  }
  return false;
}
}  // namespace

// Remembers the scope it covers, which the destructor puts back. Nested scopes must therefore end
// in reverse order of their creation.
TemplateScope::TemplateScope(SceneObject* root) : root_(root), previous_(current) { current = this; }

TemplateScope::~TemplateScope() { current = previous_; }
TemplateScope* TemplateScope::Current() { return current; }

SceneObject* TemplateScope::Resolve(const std::string& path) const {
  if (path.empty()) return root_;
  SceneObject* obj = root_->FindChild(path);
  if (!obj) throw TemplateError("no object \"" + path + "\" under " + root_->Name());
  return obj;
}

nlohmann::json TemplateScope::Reference(SceneObject* object) {
  if (!object) return nullptr;
  if (IsUnder(root_, object)) {
    // Child indexes, since names need not be unique among siblings.
    std::vector<int> path;
    // Walks up from the object and puts each index in front: the third child of the root's first
    // child gives [2], then [0, 2]. The root itself gives an empty list. The loop is sure to meet
    // root_ because IsUnder has just found it among the ancestors.
    for (SceneObject* o = object; o != root_; o = o->Parent()) path.insert(path.begin(), o->GetSiblingIndex());
    return {{"path", path}};
  }
  return nullptr;  // outside the tree: a template cannot name it
}

// Accepts both forms, names first if a reference has both. A reference that fits neither throws,
// while null means no object.
SceneObject* TemplateScope::Dereference(const nlohmann::json& ref) const {
  if (ref.is_null()) return nullptr;
  if (ref.is_object() && ref.contains("ref") && ref["ref"].is_string()) return Resolve(ref["ref"].get<std::string>());
  if (ref.is_object() && ref.contains("path") && ref["path"].is_array()) {
    SceneObject* o = root_;
    for (auto& i : ref["path"]) {
      // Checked at each level against the object reached so far: [0, 2] throws when the root's
      // first child has only two children.
      if (!i.is_number_integer() || i.get<int64_t>() < 0 || i.get<size_t>() >= o->ChildCount()) {
        throw TemplateError("reference " + ref.dump() + " names no object under " + root_->Name());
      }
      o = o->GetChild(i.get<size_t>());
    }
    return o;
  }
  throw TemplateError("a reference must be {\"ref\": \"names/of/objects\"} or null, not " + ref.dump());
}

std::string ComponentTypeName(const Component& c) { return c.TypeName(); }

namespace detail {
// Returns the first live component of the wanted kind, narrowed by the "component" name if the
// reference gives one. A missing object gives none, but an object without a match throws, so a
// wrong reference stops the build.
Component* PickComponent(SceneObject* obj, const nlohmann::json& ref, const std::function<bool(Component*)>& isWanted) {
  if (!obj) return nullptr;
  std::string wantedName = ref.is_object() && ref.contains("component") && ref["component"].is_string()
                               ? ref["component"].get<std::string>()
                               : "";
  for (auto& c : obj->Components()) {
    if (c->IsDestroyed() || !isWanted(c.get())) continue;
    if (wantedName.empty() || c->TypeName() == wantedName) return c.get();
  }
  throw TemplateError("object " + obj->Name() + " has no component" +
                      (wantedName.empty() ? std::string(" of the field's kind") : " " + wantedName));
}
}  // namespace detail

void AssetOrigins::Note(const AssetPtr& asset, nlohmann::json reference) {
  if (!asset || !asset->Value()) return;
  auto& m = Origins();
  // Forget values that are gone, so a reused address is not mistaken.
  for (auto it = m.begin(); it != m.end();) it = it->second.value.expired() ? m.erase(it) : std::next(it);
  // Keyed by the address of the value, not of the asset around it, since a field holds only the
  // value. Noting the same value again replaces its reference.
  m[asset->Value().get()] = Origin{asset->Value(), std::move(reference)};
}

nlohmann::json AssetOrigins::Find(const void* value) {
  auto it = Origins().find(value);
  // An expired entry may share its address with a newer, unrelated value, so it counts as unknown.
  if (it == Origins().end() || it->second.value.expired()) return nullptr;
  return it->second.reference;
}

// A malformed reference throws, but a well-formed one whose target is missing only warns and gives
// none, so the tree is still built with that field empty.
AssetPtr AssetOrigins::Load(const nlohmann::json& ref, std::type_index type) {
  if (ref.is_null()) return nullptr;
  if (ref.is_object() && ref.contains("resource") && ref["resource"].is_string()) {
    std::string path = ref["resource"].get<std::string>();
    auto asset = Resources::Load(path, type);
    if (!asset) Console::Warning("template reference: no resource " + path);
    return asset;
  }
  if (ref.is_object() && ref.contains("asset") && ref["asset"].is_string()) {
    std::string path = ref["asset"].get<std::string>();
    // Only the first slash separates the package: "icons/nav/Back" asks package "icons" for
    // "nav/Back".
    auto slash = path.find('/');
    if (slash == std::string::npos) throw TemplateError("asset reference \"" + path + "\" must be package/asset");
    std::string package = path.substr(0, slash), name = path.substr(slash + 1);
    auto pkg = AssetPackage::FindOpen(package);
    if (!pkg) {
      Console::Warning("template reference: package " + package + " is not open for " + path +
                       " (is it among the dependencies of the template's package?)");
      return nullptr;
    }
    auto asset = pkg->Load(name, type);
    if (!asset) Console::Warning("template reference: package " + package + " has no asset " + name + " of that type");
    return asset;
  }
  throw TemplateError("an asset reference must be {\"asset\": \"package/name\"}, {\"resource\": \"path\"} or null, not " +
                      ref.dump());
}

}  // namespace engine
