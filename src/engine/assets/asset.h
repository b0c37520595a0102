// Assets: what packages and the built-in resources hold (templates, sprites,
// fonts, audio clips, materials, texts). An asset is loaded once per package
// (or once for the resources) and then shared by every caller; it holds its
// value under a shared pointer of the value's own type, so any engine type can
// be an asset without deriving from anything.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace engine {

class SceneObject;

class Asset {
 public:
  template <typename T>
  static std::shared_ptr<Asset> Make(std::string name, std::shared_ptr<T> value) {
    return std::shared_ptr<Asset>(new Asset(std::move(name), std::type_index(typeid(T)), std::move(value)));
  }

  const std::string& Name() const { return name_; }
  std::type_index Type() const { return type_; }
  bool Is(std::type_index type) const { return type_ == type; }
  template <typename T>
  bool Is() const {
    return type_ == std::type_index(typeid(T));
  }
  // The value when it is exactly a T; none otherwise.
  template <typename T>
  std::shared_ptr<T> As() const {
    return Is<T>() ? std::static_pointer_cast<T>(value_) : nullptr;
  }
  const std::shared_ptr<void>& Value() const { return value_; }

 private:
  Asset(std::string name, std::type_index type, std::shared_ptr<void> value)
      : name_(std::move(name)), type_(type), value_(std::move(value)) {}
  std::string name_;
  std::type_index type_;
  std::shared_ptr<void> value_;
};

using AssetPtr = std::shared_ptr<Asset>;

// What a load hands back: a shared asset, or a new scene object made from a
// template asset (the template itself is never handed out), or nothing.
class LoadedObject {
 public:
  LoadedObject() = default;
  LoadedObject(std::nullptr_t) {}
  explicit LoadedObject(AssetPtr asset) : asset_(std::move(asset)) {}
  explicit LoadedObject(SceneObject* object) : object_(object) {}

  explicit operator bool() const { return asset_ || object_; }
  bool IsSceneObject() const { return object_ != nullptr; }
  SceneObject* GetSceneObject() const { return object_; }
  const AssetPtr& GetAsset() const { return asset_; }
  template <typename T>
  std::shared_ptr<T> As() const {
    return asset_ ? asset_->As<T>() : nullptr;
  }

 private:
  AssetPtr asset_;
  SceneObject* object_ = nullptr;
};

// The typed loads of the loaders give a scene object for T = SceneObject (a
// template turned into a new object) and a shared T for every other type.
template <typename T>
struct LoadResultOf {
  using type = std::shared_ptr<T>;
};
template <>
struct LoadResultOf<SceneObject> {
  using type = SceneObject*;
};
template <typename T>
using LoadResult = typename LoadResultOf<T>::type;

}  // namespace engine
