#include "installer/game_mgr.h"

#include "core/log_mgr.h"
#include "engine/loop/frame_loop.h"
#include "installer/analyse_mgr.h"
#include "installer/install_mgr.h"
#include "screens/install_panel.h"
#include "ui/ui_mgr.h"

namespace skyloft {

using MyFramework::EUILayer;
using MyFramework::UIMgr;

void GameMgr::Start() {
  running = true;
  AnalyseMgr::Instance().Init();
  InstallMgr::Instance().Init();
  UIMgr::Instance().ShowAsync<InstallPanel>(EUILayer::Bottom);
}

void GameMgr::Quit() {
  running = false;
  InstallMgr::Instance().Save();
  InstallMgr::Instance().ClearApkCache();
  MyFramework::LogMgr::Log("quit");
  engine::FrameLoop::Main().Quit();
}

}  // namespace skyloft
