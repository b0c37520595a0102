#include "core/log_mgr.h"

namespace MyFramework {

void LogMgr::Write(engine::LogType type, const std::string& text, engine::SceneObject* /*context*/) {
  // The console of this engine has no object view to link the context to.
  engine::Console::Write(type, text);
}

}  // namespace MyFramework
