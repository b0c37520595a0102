/*
 * Passes the engine's per-frame Update on to the listeners held in updateEvent.
 */
#include "core/mono_mgr.h"

namespace MyFramework {

void MonoMgr::Update() {
  if (updateEvent.Count() > 0) updateEvent.Invoke();
}

}  // namespace MyFramework
