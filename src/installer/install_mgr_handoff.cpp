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

bool InstallMgr::AskMainAppOrSayItIsMissing() {
  auto* bridge = JavaMsgHandler::Instance();
  mainAppExists_ = bridge->CallJava<bool>("mainAppExists");
  sidequestExists_ = bridge->CallJava<bool>("sidequestExists");
  if (mainAppExists_) return true;
  MyFramework::LogMgr::Log("main app doesn't exsist");
  UIMgr::Instance().ShowAsync<MessagePanel>(EUILayer::Top,
                                            [](MessagePanel* panel) { panel->UpdatePanel(MsgOpenType::TurnToSidequest); });
  return false;
}

void InstallMgr::TurnToMainApp() {
  if (AskMainAppOrSayItIsMissing()) JavaMsgHandler::Instance()->CallJava("turnToMainApp");
}

void InstallMgr::TurnToMainApp_1() {
  // Without the main app there is nowhere to go: the app stays, saying so,
  // rather than quitting and leaving the user in front of nothing.
  if (!AskMainAppOrSayItIsMissing()) return;
  JavaMsgHandler::Instance()->CallJava("turnToMainApp");
  GameMgr::Instance().Quit();
}

// The result is not read: InitData asks for the catalogue and the installed packages again, and
// keeps the states of packages under way.
void InstallMgr::OnBackFromMainApp(const Text&) {
  MyFramework::TaskMgr::DelayRun(1.0f, [] { InstallMgr::Instance().InitData(); });
}

}  // namespace skyloft
