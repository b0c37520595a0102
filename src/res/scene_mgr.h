// Switches the whole scene, replacing every loaded one, synchronously or as a
// task.
#pragma once

#include <string>

#include "core/delegate.h"
#include "core/single_base.h"
#include "engine/loop/routine.h"

namespace MyFramework {

class SceneMgr : public SingleBase<SceneMgr> {
 public:
  using Action = Delegate<void()>;

  // Loads the scene and calls the callback (may be null) at once, before the
  // switch is complete.
  void LoadScene(const std::string& sceneName, Action callBack);
  // Loads the scene on a task; the callback runs once the switch is done.
  void LoadSceneAsync(const std::string& sceneName, Action callBack);
  engine::Routine LoadSceneAsyncInternal(std::string sceneName, Action callBack);

 private:
  friend class SingleBase<SceneMgr>;
  SceneMgr() = default;
};

}  // namespace MyFramework
