// The scene: its root objects, the per-frame hooks of their components, scene
// changes and the app-pause notification.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/async_operation.h"
#include "engine/scene/scene_object.h"

namespace engine {

class Scene {
 public:
  static Scene& Current();

  const std::vector<std::shared_ptr<SceneObject>>& Roots() const { return roots_; }
  const std::string& Name() const { return name_; }

  // Scenes are made by builders registered by name. Load destroys every root
  // object that does not survive scene changes, then runs the builder.
  // Loading a name without a builder throws.
  using Builder = std::function<void()>;
  void RegisterBuilder(const std::string& name, Builder builder);
  bool HasBuilder(const std::string& name) const;
  void Load(const std::string& name);
  // The same, done at the start of the next frame; the operation completes
  // once the new scene is in place.
  AsyncOperationPtr LoadAsync(const std::string& name);

  // Tells every component that the app was paused (true) or resumed (false).
  // Delivered at the start of the next frame, as the platform does.
  void RaiseAppPause(bool paused);
  // The same at once, for callers already running at a frame boundary.
  void DispatchAppPause(bool paused);

  // Destroys everything, persistent objects included. For tests and the end
  // of the run.
  void Clear();

  // Runs the first-frame and per-frame hooks; called by the frame loop.
  void RunHooks();
  void RunLateHooks();
  void ProcessDestroyed();

 private:
  friend class SceneObject;
  Scene();
  void EnsureHooked();
  void AddRoot(std::shared_ptr<SceneObject> obj, int index = -1);
  std::shared_ptr<SceneObject> RemoveRoot(SceneObject* obj);
  void CollectActive(std::vector<std::shared_ptr<Component>>& out);

  std::string name_ = "Main";
  std::vector<std::shared_ptr<SceneObject>> roots_;
  std::vector<std::weak_ptr<SceneObject>> pendingDestroy_;
  std::map<std::string, Builder> builders_;
  std::vector<std::shared_ptr<Component>> scratch_;
  bool hooked_ = false;
};

}  // namespace engine
