// Components: the behaviour attached to scene objects. The frame loop calls
// their hooks:
//   Awake      when the component is created (on an object that is active in
//              the hierarchy; otherwise when the object first becomes so),
//   Start      once, in the first frame after Awake, before the first Update,
//   Update     once per frame while the object is active in the hierarchy,
//   OnEnable / OnDisable when the object becomes active or inactive,
//   OnDestroy  when the object or component is destroyed,
//   OnAppPause when the app loses (true) or regains (false) the foreground.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/routine.h"
#include "engine/scene/change_count.h"

namespace engine {

class SceneObject;
class CloneMap;

// Every component is an owner of settings that note their changes (see
// ChangeCounted); those of the components that draw or take hits do.
class Component : public ChangeCounted {
 public:
  Component();
  virtual ~Component();
  Component& operator=(const Component&) = delete;

  SceneObject* GetSceneObject() const { return object_; }
  const std::string& ObjectName() const;
  bool IsDestroyed() const { return destroyed_; }

  // Hooks, called by the engine.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnAppPause(bool /*paused*/) {}

  // Starts a routine on this component: its first step runs here, inside the
  // call; later steps run on the frame loop, one per frame at most, once what
  // it waits on is satisfied. The routine ends for good when this component
  // is destroyed. Returns false when it already ended in the first step.
  bool StartRoutine(Routine routine);
  // Ends every routine started on this component.
  void StopAllRoutines();

  // Expires when the component is destroyed.
  std::weak_ptr<void> AliveToken() const { return alive_; }

  // Type name used in diagnostics; components created by name override it.
  virtual std::string TypeName() const;

  template <typename T>
  T* GetComponent() const;

  // Copying (Instantiate): a component that can be copied returns a new,
  // unattached component with the same settings; references to components
  // of the copied tree are then pointed at their copies by RemapReferences.
  // Components that return none are left out of copies.
  virtual std::shared_ptr<Component> Clone() const { return nullptr; }
  virtual void RemapReferences(const CloneMap& /*map*/) {}

 protected:
  // Copies nothing of the original's attachment: the copy starts unattached,
  // with no routines. Lets derived classes default their copy constructors.
  Component(const Component&) : Component() {}

 private:
  friend class SceneObject;
  friend class Scene;
  SceneObject* object_ = nullptr;
  std::shared_ptr<char> alive_;
  bool awakened_ = false;
  bool started_ = false;
  bool destroyed_ = false;
};

}  // namespace engine
