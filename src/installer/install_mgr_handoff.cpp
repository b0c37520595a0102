// The way back into the main app, and the reload when the user returns.
#include "core/log_mgr.h"
#include "core/task_mgr.h"
#include "host/java_msg_handler.h"
#include "installer/game_mgr.h"
#include "installer/install_mgr.h"
#include "screens/message_panel.h"
#include "ui/ui_mgr.h"

namespace skyloft {

using MyFramework::EUILayer;
using MyFramework::UIMgr;

void InstallMgr::TurnToMainApp() {
  auto* bridge = JavaMsgHandler::Instance();
  // Both answers are asked for anew, since either app may have been installed or removed in the
  // meantime.
  mainAppExists_ = bridge->CallJava<bool>("mainAppExists");
  sidequestExists_ = bridge->CallJava<bool>("sidequestExists");
  if (mainAppExists_) {
    bridge->CallJava("turnToMainApp");
    return;
  }
  MyFramework::LogMgr::Log("main app doesn't exsist");
  UIMgr::Instance().ShowAsync<MessagePanel>(EUILayer::Top,
                                            [](MessagePanel* panel) { panel->UpdatePanel(MsgOpenType::TurnToSidequest); });
}

// Does not check that the main app exists. The hand-off comes before Quit, which deletes the
// package files and asks the engine to end.
void InstallMgr::TurnToMainApp_1() {
  JavaMsgHandler::Instance()->CallJava("turnToMainApp");
  GameMgr::Instance().Quit();
}

// The result is not read: InitData asks for the catalogue and the installed packages again, and
// keeps the states of packages under way.
void InstallMgr::OnBackFromMainApp(const Text&) {
  MyFramework::TaskMgr::DelayRun(1.0f, [] { InstallMgr::Instance().InitData(); });
}

}  // namespace skyloft
