// Copies of scene object trees: the same names, active flags, sibling order
// and component settings. References between components of the copied tree
// point at the copies; references to anything outside it stay as they were.
// Run-time event handlers are not copied.
#pragma once

#include <unordered_map>

#include "engine/scene/scene_object.h"

namespace engine {

class CloneMap {
 public:
  // The copy of `original` when it belongs to the copied tree, else itself.
  template <typename T>
  T* Map(T* original) const {
    if (!original) return nullptr;
    auto it = components_.find(original);
    return it == components_.end() ? original : dynamic_cast<T*>(it->second);
  }
  SceneObject* MapObject(SceneObject* original) const {
    auto it = objects_.find(original);
    return it == objects_.end() ? original : it->second;
  }
  void AddComponent(const Component* original, Component* copy) { components_[original] = copy; }
  void AddObject(SceneObject* original, SceneObject* copy) { objects_[original] = copy; }

 private:
  std::unordered_map<const Component*, Component*> components_;
  std::unordered_map<SceneObject*, SceneObject*> objects_;
};

// Copies `original` (with its children) under `parent`, or to the scene root
// when null, as the last child. The copies' creation hooks (Awake) run before
// this returns, once the whole tree and its references are in place.
SceneObject* Instantiate(SceneObject* original, SceneObject* parent = nullptr);

}  // namespace engine
