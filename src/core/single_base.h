// A plain singleton: the instance is made on the first read of Instance() and
// lives until the app ends. Classes with a non-public constructor name the
// base as a friend:
//
//   class GameMgr : public SingleBase<GameMgr> {
//     friend class SingleBase<GameMgr>;
//     GameMgr() = default;
//   };
#pragma once

#include <memory>

#include "core/singleton_registry.h"

namespace MyFramework {

template <typename T>
class SingleBase {
 public:
  static T& Instance() {
    if (!instance_) {
      instance_.reset(new T());
      SingletonRegistry::Register([] { instance_.reset(); });
    }
    return *instance_;
  }
  static bool HasInstance() { return instance_ != nullptr; }

 protected:
  SingleBase() = default;
  ~SingleBase() = default;

 private:
  // unique_ptr<T> needs T's destructor; T's destructor is reachable through
  // the default deleter only when it is public, so keep it so.
  static inline std::unique_ptr<T> instance_;
};

}  // namespace MyFramework
