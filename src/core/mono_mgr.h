// The app's one host component: every routine of the app runs on it, and it
// calls its per-frame listeners once every frame. Its object, "MonoMgr",
// survives scene changes and lives for the whole run.
#pragma once

#include "core/mono_auto_single.h"
#include "core/delegate.h"

namespace MyFramework {

class MonoMgr : public MonoAutoSingle<MonoMgr> {
 public:
  using Action = Delegate<void()>;

  void AddUpdateEvent(Action action) { updateEvent.Add(std::move(action)); }
  // Takes out the most recently added registration of that same listener.
  void RemoveUpdateEvent(const Action& action) { updateEvent.Remove(action); }

  void Update() override;

  // Starts a routine on this host; its first step runs inside the call.
  bool StartCoroutine(engine::Routine routine) { return StartRoutine(std::move(routine)); }

  MulticastEvent<> updateEvent;
};

}  // namespace MyFramework
