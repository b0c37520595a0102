// A component singleton that makes itself: the first read of Instance()
// creates a scene object named after the class ("MonoMgr", "JavaMsgHandler"),
// adds the component (its Awake has run when Instance returns) and marks the
// object to survive scene changes.
#pragma once

#include <memory>

#include "core/singleton_registry.h"
#include "core/type_name.h"
#include "engine/scene/scene_object.h"

namespace MyFramework {

template <typename T>
class MonoAutoSingle : public engine::Component {
 public:
  static T* Instance() {
    if (!instance_ || alive_.expired()) {
      auto* obj = engine::SceneObject::Create(SimpleTypeName<T>());
      instance_ = obj->template AddComponent<T>();
      alive_ = instance_->AliveToken();
      obj->DontDestroyOnLoad();
      SingletonRegistry::Register([] {
        instance_ = nullptr;
        alive_.reset();
      });
    }
    return instance_;
  }
  static bool HasInstance() { return instance_ && !alive_.expired(); }

 private:
  static inline T* instance_ = nullptr;
  static inline std::weak_ptr<void> alive_;
};

}  // namespace MyFramework
