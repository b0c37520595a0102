// Named scene objects with a parent, ordered children, an active flag and
// components. The scene owns its root objects; an object owns its children
// and components. Objects can be marked to survive a scene change.
//
// Destroying an object while the frame loop is running takes effect at the end
// of the frame, so hooks and routines iterating the scene never see a hole;
// the object reports IsDestroyed() from the call on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

class SceneObject : public std::enable_shared_from_this<SceneObject> {
 public:
  // Creates an active object under `parent` (at the scene root when null).
  static SceneObject* Create(const std::string& name, SceneObject* parent = nullptr);
  // Destroys the object, its children and their components: at the end of
  // the current frame while a frame runs, at once otherwise.
  static void Destroy(SceneObject* obj);
  static void DestroyImmediate(SceneObject* obj);
  // The first object active in the hierarchy with this name, searching the
  // scene depth first; none when there is none.
  static SceneObject* Find(const std::string& name);

  ~SceneObject();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  SceneObject* Parent() const { return parent_; }
  // Moves the object under `parent` (root when null), as its last child or
  // at `siblingIndex`.
  void SetParent(SceneObject* parent, int siblingIndex = -1);
  size_t ChildCount() const { return children_.size(); }
  SceneObject* GetChild(size_t index) const;
  const std::vector<std::shared_ptr<SceneObject>>& Children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // A direct child by name, or a path of names separated by "/".
  SceneObject* FindChild(const std::string& path) const;
  // Any descendant by name, depth first (inactive ones included).
  SceneObject* FindDescendant(const std::string& name) const;

  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  void DontDestroyOnLoad();
  bool SurvivesSceneChange() const;

  bool IsDestroyed() const { return destroyed_ || pendingDestroy_; }
  std::weak_ptr<SceneObject> Weak() { return weak_from_this(); }

  // Adds a component. Its Awake runs before this returns when the object is
  // active in the hierarchy.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto* c = static_cast<T*>(Attach(std::make_shared<T>(std::forward<Args>(args)...)));
    return c;
  }
  Component* AddComponent(std::shared_ptr<Component> component) { return Attach(std::move(component)); }
  // Adds without running Awake, for builders that run the creation hooks of
  // a whole tree once it is complete (RunPendingAwake).
  Component* AttachWithoutAwake(std::shared_ptr<Component> component);
  // Runs Awake of every component in this subtree that is active in the
  // hierarchy and has not had it yet.
  void RunPendingAwake();
  void DestroyComponent(Component* component);

  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    }
    return out;
  }
  // This object and its descendants, depth first in sibling order.
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    auto all = GetComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

  // Counts the changes to the shape of the scene: an object made, moved,
  // reordered, activated, deactivated or destroyed, a component added or
  // destroyed, a root added or removed. Whatever walks the scene every frame
  // may keep pointers to what it found as long as this stays the same. Each
  // change also counts as a change of the scene (ChangeCounted).
  static uint64_t TreeGeneration() { return treeGeneration_; }

 private:
  friend class Scene;
  explicit SceneObject(std::string name) : name_(std::move(name)) {}
  Component* Attach(std::shared_ptr<Component> component);
  void OnHierarchyActiveChanged(bool nowActive);
  void DestroyTree();
  void Detach();
  static void TreeChanged() {
    ++treeGeneration_;
    ChangeCounted::NoteSceneChange();
  }

  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    }
    for (auto& child : children_) {
      if (includeInactive || child->active_) child->CollectInChildren<T>(out, includeInactive);
    }
  }

  std::string name_;
  SceneObject* parent_ = nullptr;
  std::vector<std::shared_ptr<SceneObject>> children_;
  std::vector<std::shared_ptr<Component>> components_;
  bool active_ = true;
  bool persistent_ = false;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
  static inline uint64_t treeGeneration_ = 0;
};

template <typename T>
T* Component::GetComponent() const {
  return object_ ? object_->GetComponent<T>() : nullptr;
}

}  // namespace engine
