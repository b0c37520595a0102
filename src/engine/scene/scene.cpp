/*
 * Runs component hooks from three frame loop phases, which the first call of Current registers.
 * Each pass walks a snapshot of shared pointers, so a hook may add or destroy objects without
 * upsetting the walk. Queued destruction is carried out at the end of the frame, while Load and
 * Clear destroy at once.
 */
#include "engine/scene/scene.h"

#include <stdexcept>

#include "engine/io/console.h"
#include "engine/loop/frame_loop.h"

namespace engine {

namespace {
// Logs what a hook throws, so one failing component does not stop the rest of the pass. The call
// through the member pointer is virtual and reaches the derived override.
void SafeHook(const std::shared_ptr<Component>& c, void (Component::*hook)(), const char* what) {
  try {
    (c.get()->*hook)();
  } catch (const std::exception& ex) {
    Console::Exception(ex.what(), std::string("in ") + what + " of " + c->ObjectName());
  } catch (...) {
    Console::Exception("unknown exception", std::string("in ") + what + " of " + c->ObjectName());
  }
}

class SceneLoadOperation : public AsyncOperation {
 public:
  bool IsDone() const override { return done; }
  bool done = false;
};
}  // namespace

Scene& Scene::Current() {
  static Scene scene;
  scene.EnsureHooked();
  return scene;
}

Scene::Scene() = default;

void Scene::EnsureHooked() {
  // Current comes through here on each call; without the flag every hook would be registered, and
  // run, repeatedly.
  if (hooked_) return;
  hooked_ = true;
  auto& loop = FrameLoop::Main();
  loop.AddHook(FramePhase::Scene, [this] { RunHooks(); });
  loop.AddHook(FramePhase::Late, [this] { RunLateHooks(); });
  loop.AddHook(FramePhase::EndOfFrame, [this] { ProcessDestroyed(); });
}

void Scene::AddRoot(std::shared_ptr<SceneObject> obj, int index) {
  obj->parent_ = nullptr;
  // A negative index, or one past the end, means append.
  if (index < 0 || index > static_cast<int>(roots_.size())) {
    roots_.push_back(std::move(obj));
  } else {
    roots_.insert(roots_.begin() + index, std::move(obj));
  }
  SceneObject::TreeChanged();
}

std::shared_ptr<SceneObject> Scene::RemoveRoot(SceneObject* obj) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it) {
    if (it->get() == obj) {
      // Holds a reference across the erase, so the object survives until the caller has taken it
      // over.
      auto keep = *it;
      roots_.erase(it);
      SceneObject::TreeChanged();
      return keep;
    }
  }
  return nullptr;
}

void Scene::CollectActive(std::vector<std::shared_ptr<Component>>& out) {
  out.clear();
  std::vector<SceneObject*> stack;
  // Pushed in reverse so that the stack pops roots, and children below, in sibling order, each
  // parent before its children.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // Skipping here leaves out the whole subtree, since its children are never pushed.
    if (!o->active_ || o->IsDestroyed()) continue;
    for (auto& c : o->components_) out.push_back(c);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
}

void Scene::RunHooks() {
  CollectActive(scratch_);
  // The list is moved out so that nothing a hook does to scratch_ can disturb the loop; moving it
  // back later reuses its memory.
  auto comps = std::move(scratch_);
  for (auto& c : comps) {
    if (c->destroyed_ || !c->awakened_ || c->started_) continue;
    // Set before the call, so a Start that throws is not tried again next frame.
    c->started_ = true;
    SafeHook(c, &Component::Start, "Start");
  }
  // A separate pass, so every Start due in this snapshot precedes the first Update. Components
  // added meanwhile wait for a later snapshot.
  for (auto& c : comps) {
    if (c->destroyed_ || !c->started_) continue;
    // Checked again because an earlier hook in this pass may have deactivated the object.
    if (!c->GetSceneObject() || !c->GetSceneObject()->ActiveInHierarchy()) continue;
    SafeHook(c, &Component::Update, "Update");
  }
  scratch_ = std::move(comps);
}

void Scene::RunLateHooks() {
  CollectActive(scratch_);
  auto comps = std::move(scratch_);
  for (auto& c : comps) {
    if (c->destroyed_ || !c->started_) continue;
    SafeHook(c, &Component::LateUpdate, "LateUpdate");
  }
  scratch_ = std::move(comps);
  // Drops the references, so the list does not keep components alive into the next frame.
  scratch_.clear();
}

void Scene::ProcessDestroyed() {
  // Destroying may queue further objects; looping handles those in the same call. Entries whose
  // object is already gone fail to lock and are skipped.
  while (!pendingDestroy_.empty()) {
    auto pending = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& w : pending) {
      if (auto obj = w.lock()) SceneObject::DestroyImmediate(obj.get());
    }
  }
}

void Scene::RegisterBuilder(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

bool Scene::HasBuilder(const std::string& name) const { return builders_.count(name) != 0; }

void Scene::Load(const std::string& name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) throw std::runtime_error("no scene named \"" + name + "\"");
  // Iterates over a copy, which also keeps the roots alive while they are being destroyed. An
  // unknown name has thrown by now, leaving the old scene intact.
  auto roots = roots_;
  for (auto& r : roots) {
    if (!r->persistent_) SceneObject::DestroyImmediate(r.get());
  }
  // Set before the builder runs, so the builder already sees the new name.
  name_ = name;
  it->second();
}

AsyncOperationPtr Scene::LoadAsync(const std::string& name) {
  // Checked up front so that a wrong name throws to the caller instead of inside the posted task.
  if (!HasBuilder(name)) throw std::runtime_error("no scene named \"" + name + "\"");
  auto op = std::make_shared<SceneLoadOperation>();
  FrameLoop::Main().Post([this, name, op] {
    Load(name);
    op->done = true;
  });
  return op;
}

void Scene::RaiseAppPause(bool paused) {
  FrameLoop::Main().Post([this, paused] { DispatchAppPause(paused); });
}

void Scene::DispatchAppPause(bool paused) {
  std::vector<std::shared_ptr<Component>> comps;
  // Every live component hears it, active or not, as on the platform.
  std::vector<SceneObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->IsDestroyed()) continue;
    for (auto& c : o->components_) comps.push_back(c);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  for (auto& c : comps) {
    // Components still waiting for their first Awake, as on an object that has never been active,
    // are passed over.
    if (c->destroyed_ || !c->awakened_) continue;
    try {
      c->OnAppPause(paused);
    } catch (const std::exception& ex) {
      Console::Exception(ex.what(), "in OnAppPause of " + c->ObjectName());
    }
  }
}

void Scene::Clear() {
  auto roots = roots_;
  // Last root first, and persistent roots go too, unlike in Load. Builders and loop hooks stay
  // registered, so a scene can be loaded again afterwards.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) SceneObject::DestroyImmediate(it->get());
  roots_.clear();
  pendingDestroy_.clear();
  SceneObject::TreeChanged();
  name_ = "Main";
}

}  // namespace engine
