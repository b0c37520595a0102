#include "core/game_mgr.h"

#include "core/apk_cache.h"
#include "core/log_mgr.h"
#include "engine/io/paths.h"
#include "engine/loop/frame_loop.h"
#include "installer/analyse_mgr.h"

namespace skyloft {

void GameMgr::Start() {
  running = true;
  AnalyseMgr::Instance().Init();
  // The installer's catalogue load and the install panel start here once
  // they are in place.
}

void GameMgr::Quit() {
  running = false;
  DeleteApkFiles(engine::Paths::PersistentDataPath());
  MyFramework::LogMgr::Log("quit");
  engine::FrameLoop::Main().Quit();
}

}  // namespace skyloft
