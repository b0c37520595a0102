// References in component fields, as templates write them. A field that
// points at a scene object or a component of the same tree, or holds an
// asset, is described to the field registry through these JSON conversions:
//
//   SceneObject* / SomeComponent*     {"ref": "Viewport/Content"}  a path of
//                                     names from the template's root ("" is
//                                     the root), or {"path": [0, 2]} of
//                                     child indexes;
//                                     optionally "component": "TypeName" to
//                                     pick one of several components of
//                                     that kind
//   std::shared_ptr<SomeAsset>        {"asset": "icons/Download"} from an
//                                     open package, or
//                                     {"resource": "Materials/UIOverlay"}
//   any of them                       null: none
//
// Including this header before a type's fields are declared is all a
// component needs; asset value types say they are assets with
// SKYLOFT_ASSET_TYPE(T). References resolve against the tree being built
// (TemplateScope), which exists only while a template is instantiated or a
// tree is captured.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace engine {

// Whether shared pointers of T are asset references in templates.
template <typename T>
struct IsAssetValue : std::false_type {};
#define SKYLOFT_ASSET_TYPE(T)                  \
  template <>                                  \
  struct engine::IsAssetValue<T> : std::true_type {}

class TemplateScope {
 public:
  // References resolve under `root` while the scope lives.
  explicit TemplateScope(SceneObject* root);
  ~TemplateScope();
  TemplateScope(const TemplateScope&) = delete;
  TemplateScope& operator=(const TemplateScope&) = delete;

  static TemplateScope* Current();

  SceneObject* Root() const { return root_; }
  // Throws TemplateError when nothing has that path.
  SceneObject* Resolve(const std::string& path) const;
  nlohmann::json Reference(SceneObject* object);
  SceneObject* Dereference(const nlohmann::json& ref) const;
  // The reference for a component: the object's reference, plus its type
  // name when the object has more than one component of the field's kind.
  template <typename T>
  nlohmann::json ReferenceTo(T* component);

 private:
  SceneObject* root_;
  TemplateScope* previous_;
};

// Where an asset came from, so a capture can name it again.
class AssetOrigins {
 public:
  static void Note(const AssetPtr& asset, nlohmann::json reference);
  static nlohmann::json Find(const void* value);
  // Loads the asset a reference names; none for null, throws for a bad
  // reference, gives none (with a warning) when nothing has that name.
  static AssetPtr Load(const nlohmann::json& reference, std::type_index type);
};

std::string ComponentTypeName(const Component& c);

template <typename T>
nlohmann::json TemplateScope::ReferenceTo(T* component) {
  if (!component) return nullptr;
  SceneObject* obj = component->GetSceneObject();
  nlohmann::json ref = Reference(obj);
  if (obj && obj->template GetComponents<T>().size() > 1) ref["component"] = ComponentTypeName(*component);
  return ref;
}

namespace detail {
Component* PickComponent(SceneObject* obj, const nlohmann::json& ref,
                         const std::function<bool(Component*)>& isWanted);
}

}  // namespace engine

namespace nlohmann {

template <typename T>
struct adl_serializer<T*, std::enable_if_t<std::is_base_of_v<engine::Component, T> ||
                                           std::is_same_v<T, engine::SceneObject>>> {
  static void to_json(json& j, T* const& p) {
    auto* scope = engine::TemplateScope::Current();
    if (!p || !scope) {
      j = nullptr;
    } else if constexpr (std::is_same_v<T, engine::SceneObject>) {
      j = scope->Reference(p);
    } else {
      j = scope->ReferenceTo(p);
    }
  }
  static void from_json(const json& j, T*& p) {
    p = nullptr;
    if (j.is_null()) return;
    auto* scope = engine::TemplateScope::Current();
    if (!scope) return;
    engine::SceneObject* obj = scope->Dereference(j);
    if constexpr (std::is_same_v<T, engine::SceneObject>) {
      p = obj;
    } else {
      engine::Component* c = engine::detail::PickComponent(
          obj, j, [](engine::Component* x) { return dynamic_cast<T*>(x) != nullptr; });
      p = dynamic_cast<T*>(c);
    }
  }
};

template <typename T>
struct adl_serializer<std::shared_ptr<T>, std::enable_if_t<engine::IsAssetValue<T>::value>> {
  static void to_json(json& j, const std::shared_ptr<T>& p) { j = p ? engine::AssetOrigins::Find(p.get()) : nullptr; }
  static void from_json(const json& j, std::shared_ptr<T>& p) {
    auto asset = engine::AssetOrigins::Load(j, std::type_index(typeid(T)));
    p = asset ? asset->template As<T>() : nullptr;
  }
};

}  // namespace nlohmann
