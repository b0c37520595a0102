/*
 * Keeps the tree of scene objects and drives component hooks from it. Ownership runs downwards
 * through shared pointers, parent_ is a bare back pointer, and parentless objects are handed to
 * the scene's root list. Attaching a component or changing an object's effective activity leads to
 * Awake, OnEnable or OnDisable; destruction marks a subtree, runs its last hooks, then detaches
 * its top. Hooks may reshape the tree, so the walks that cascade them iterate over copies of the
 * lists.
 */
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <stdexcept>

#include "engine/io/console.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {
// Logs an exception from a hook instead of passing it on, so one failing component does not stop
// the hooks of those after it.
void SafeCall(Component* c, void (Component::*hook)(), const char* what) {
  try {
    (c->*hook)();
  } catch (const std::exception& ex) {
    Console::Exception(ex.what(), std::string("in ") + what + " of " + c->ObjectName());
  } catch (...) {
    Console::Exception("unknown exception", std::string("in ") + what + " of " + c->ObjectName());
  }
}
}  // namespace

// The returned pointer does not own the object; the parent's child list or the scene does.
SceneObject* SceneObject::Create(const std::string& name, SceneObject* parent) {
  auto obj = std::shared_ptr<SceneObject>(new SceneObject(name));
  SceneObject* raw = obj.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(obj));
    TreeChanged();
  } else {
    Scene::Current().AddRoot(std::move(obj));
  }
  return raw;
}

SceneObject::~SceneObject() = default;

// During a frame the object is only marked and queued. The mark makes IsDestroyed() true, so a
// second call returns early, and the weak reference does not prolong the object's life.
void SceneObject::Destroy(SceneObject* obj) {
  if (!obj || obj->IsDestroyed()) return;
  if (FrameLoop::Main().InFrame()) {
    obj->pendingDestroy_ = true;
    TreeChanged();
    Scene::Current().pendingDestroy_.push_back(obj->weak_from_this());
  } else {
    DestroyImmediate(obj);
  }
}

// Tests destroyed_ rather than IsDestroyed(), so an object already waiting for destruction can
// still be torn down here.
void SceneObject::DestroyImmediate(SceneObject* obj) {
  if (!obj || obj->destroyed_) return;
  // Keep the object alive until its hooks have run and it is detached.
  auto keep = obj->shared_from_this();
  bool wasActive = obj->ActiveInHierarchy();
  obj->DestroyTree();
  (void)wasActive;
  obj->Detach();
}

// Children finish before the object's own components. Activity is read before any hook can change
// it, and destroyed_ is set first so that a hook calling DestroyImmediate on this object returns
// at once.
void SceneObject::DestroyTree() {
  bool activeHere = ActiveInHierarchy();
  destroyed_ = true;
  TreeChanged();
  auto children = children_;
  for (auto& child : children) child->DestroyTree();
  auto comps = components_;
  for (auto& c : comps) {
    if (c->destroyed_) continue;
    if (activeHere && c->awakened_) SafeCall(c.get(), &Component::OnDisable, "OnDisable");
    // OnDisable has run with this flag clear; OnDestroy runs with it set.
    c->destroyed_ = true;
    TreeChanged();
    c->StopAllRoutines();
    if (c->awakened_) SafeCall(c.get(), &Component::OnDestroy, "OnDestroy");
    c->alive_.reset();
  }
}

void SceneObject::Detach() {
  if (parent_) {
    auto& sib = parent_->children_;
    for (auto it = sib.begin(); it != sib.end(); ++it) {
      if (it->get() == this) {
        // Erasing drops the parent's reference, which may be the last; this copy keeps the object
        // alive for the write to parent_.
        auto keep = *it;
        sib.erase(it);
        parent_ = nullptr;
        TreeChanged();
        return;
      }
    }
    parent_ = nullptr;
    TreeChanged();
  } else {
    Scene::Current().RemoveRoot(this);
  }
}

// Pushing in reverse makes the first sibling pop first: roots A (child A1) and B are visited as A,
// A1, B. An inactive object hides its whole subtree.
SceneObject* SceneObject::Find(const std::string& name) {
  std::vector<SceneObject*> stack;
  const auto& roots = Scene::Current().Roots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->active_ || o->IsDestroyed()) continue;
    if (o->name_ == name) return o;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

// Both checks come before any change, so a throw leaves the tree as it was. The index counts
// siblings after detaching: in a, b, c, moving a to 1 under the same parent gives b, a, c.
void SceneObject::SetParent(SceneObject* parent, int siblingIndex) {
  if (parent == this) throw std::invalid_argument("an object cannot be its own parent");
  for (SceneObject* p = parent; p; p = p->parent_) {
    if (p == this) throw std::invalid_argument("an object cannot be moved under its own descendant");
  }
  bool wasActive = ActiveInHierarchy();
  // Holds the object between leaving the old list and entering the new one.
  auto self = shared_from_this();
  Detach();
  if (parent) {
    parent_ = parent;
    auto& sib = parent->children_;
    if (siblingIndex < 0 || siblingIndex > static_cast<int>(sib.size())) {
      sib.push_back(self);
    } else {
      sib.insert(sib.begin() + siblingIndex, self);
    }
    TreeChanged();
  } else {
    Scene::Current().AddRoot(self, siblingIndex);
  }
  bool nowActive = ActiveInHierarchy();
  if (wasActive != nowActive) OnHierarchyActiveChanged(nowActive);
}

SceneObject* SceneObject::GetChild(size_t index) const {
  if (index >= children_.size()) throw std::out_of_range("child index " + std::to_string(index) + " of " + name_);
  return children_[index].get();
}

int SceneObject::GetSiblingIndex() const {
  const auto& sib = parent_ ? parent_->children_ : Scene::Current().Roots();
  for (size_t i = 0; i < sib.size(); ++i) {
    if (sib[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& sib = parent_ ? parent_->children_ : Scene::Current().roots_;
  int cur = GetSiblingIndex();
  if (cur < 0) return;
  auto self = sib[cur];
  sib.erase(sib.begin() + cur);
  // The limit is the size after removal, so the last of three siblings has index 2, and the 3 that
  // SetAsLastSibling passes is brought down to it.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, self);
  if (index != cur) TreeChanged();
}

void SceneObject::SetAsLastSibling() {
  const auto& sib = parent_ ? parent_->children_ : Scene::Current().Roots();
  SetSiblingIndex(static_cast<int>(sib.size()));
}

// Takes the first living match at each level and does not go back: with two children named "a",
// "a/b" is looked up under the first alone. Inactive objects match too.
SceneObject* SceneObject::FindChild(const std::string& path) const {
  const SceneObject* cur = this;
  size_t start = 0;
  while (cur) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const SceneObject* next = nullptr;
    for (auto& c : cur->children_) {
      if (c->name_ == part && !c->IsDestroyed()) {
        next = c.get();
        break;
      }
    }
    if (!next || slash == std::string::npos) return const_cast<SceneObject*>(next);
    cur = next;
    start = slash + 1;
  }
  return nullptr;
}

SceneObject* SceneObject::FindDescendant(const std::string& name) const {
  for (auto& c : children_) {
    if (c->IsDestroyed()) continue;
    if (c->name_ == name) return c.get();
    if (auto* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (!o->active_) return false;
  }
  return true;
}

// Under an inactive parent this only stores the flag; the hooks run when the parent's activation
// reaches the object.
void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  bool was = ActiveInHierarchy();
  active_ = active;
  TreeChanged();
  bool now = ActiveInHierarchy();
  if (was != now) OnHierarchyActiveChanged(now);
}

void SceneObject::OnHierarchyActiveChanged(bool nowActive) {
  if (destroyed_) return;
  if (nowActive) {
    auto comps = components_;
    for (auto& c : comps) {
      if (c->destroyed_) continue;
      if (!c->awakened_) {
        c->awakened_ = true;
        SafeCall(c.get(), &Component::Awake, "Awake");
      }
      // Awake may have destroyed the component, hence the second test.
      if (!c->destroyed_) SafeCall(c.get(), &Component::OnEnable, "OnEnable");
    }
  } else {
    auto comps = components_;
    for (auto& c : comps) {
      if (!c->destroyed_ && c->awakened_) SafeCall(c.get(), &Component::OnDisable, "OnDisable");
    }
  }
  auto children = children_;
  for (auto& child : children) {
    // A child switched off itself was inactive before and stays so, and its subtree with it.
    if (child->active_) child->OnHierarchyActiveChanged(nowActive);
  }
}

void SceneObject::DontDestroyOnLoad() {
  // Only root objects carry the mark; a child goes with its root.
  SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  root->persistent_ = true;
}

// Reads the current root's mark, so an object moved under another root takes on that root's
// answer.
bool SceneObject::SurvivesSceneChange() const {
  const SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  return root->persistent_;
}

// The component gets its Awake later, from RunPendingAwake or when the object next becomes active.
Component* SceneObject::AttachWithoutAwake(std::shared_ptr<Component> component) {
  if (!component) throw std::invalid_argument("null component");
  if (destroyed_) throw std::logic_error("cannot add a component to destroyed object " + name_);
  component->object_ = this;
  components_.push_back(component);
  TreeChanged();
  return component.get();
}

Component* SceneObject::Attach(std::shared_ptr<Component> component) {
  Component* c = AttachWithoutAwake(std::move(component));
  if (ActiveInHierarchy()) {
    // Set before the call, so a walk started from inside Awake does not run it again.
    c->awakened_ = true;
    c->Awake();  // an exception here reaches the caller of AddComponent
    if (!c->destroyed_) c->OnEnable();
  }
  return c;
}

// Parents wake before children. Inactive subtrees are left for OnHierarchyActiveChanged, and
// components already awake are skipped, so repeated calls are harmless to them.
void SceneObject::RunPendingAwake() {
  if (!ActiveInHierarchy() || destroyed_) return;
  auto comps = components_;
  for (auto& c : comps) {
    if (c->destroyed_ || c->awakened_) continue;
    c->awakened_ = true;
    SafeCall(c.get(), &Component::Awake, "Awake");
    if (!c->destroyed_) SafeCall(c.get(), &Component::OnEnable, "OnEnable");
  }
  auto children = children_;
  for (auto& child : children) child->RunPendingAwake();
}

// Takes effect at once even during a frame, unlike Destroy. A component of another object is
// ignored.
void SceneObject::DestroyComponent(Component* component) {
  for (auto it = components_.begin(); it != components_.end(); ++it) {
    if (it->get() != component) continue;
    auto keep = *it;
    if (!keep->destroyed_) {
      if (ActiveInHierarchy() && keep->awakened_) SafeCall(keep.get(), &Component::OnDisable, "OnDisable");
      keep->destroyed_ = true;
      TreeChanged();
      keep->StopAllRoutines();
      if (keep->awakened_) SafeCall(keep.get(), &Component::OnDestroy, "OnDestroy");
      keep->alive_.reset();
    }
    components_.erase(it);
    TreeChanged();
    return;
  }
}

}  // namespace engine
