// A component singleton that never makes itself: the first component of the
// class to be created registers itself; destroying any component of the class
// clears the registration.
#pragma once

#include <memory>

#include "engine/scene/scene_object.h"

namespace MyFramework {

template <typename T>
class MonoSingleBase : public engine::Component {
 public:
  // None until a component of T has been created.
  static T* Instance() { return alive_.expired() ? nullptr : instance_; }

  void Awake() override {
    if (!instance_ || alive_.expired()) {
      instance_ = static_cast<T*>(this);
      alive_ = AliveToken();
    }
  }

  void OnDestroy() override {
    // Whichever component of the class goes, the registration goes with it.
    instance_ = nullptr;
    alive_.reset();
  }

 private:
  static inline T* instance_ = nullptr;
  static inline std::weak_ptr<void> alive_;
};

}  // namespace MyFramework
