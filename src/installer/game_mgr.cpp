#include "installer/game_mgr.h"

#include <exception>

#include "core/log_mgr.h"
#include "engine/io/write_failures.h"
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
  // A write of the data folder that failed before now (the stored version)
  // or fails later is told on the install panel's hint line, once.
  engine::WriteFailures::SetListener([](const std::string&) { GameMgr::Instance().TellWriteFailure(); });
  AnalyseMgr::Instance().Init();
  InstallMgr::Instance().Init();
  UIMgr::Instance().ShowAsync<InstallPanel>(EUILayer::Bottom, [](InstallPanel*) { GameMgr::Instance().TellWriteFailure(); });
}

void GameMgr::Quit() {
  running = false;
  // Save reports what it cannot write and goes on; nothing of it may keep the
  // package files from being deleted or the app from ending.
  try {
    InstallMgr::Instance().Save();
  } catch (const std::exception& e) {
    MyFramework::LogMgr::Error(std::string("quit: the installer's files were not saved: ") + e.what());
  }
  InstallMgr::Instance().ClearApkCache();
  MyFramework::LogMgr::Log("quit");
  engine::FrameLoop::Main().Quit();
}

std::string GameMgr::ReasonFirst(const std::string& message) {
  // The reason is what follows the last ": "; a path in it is not one.
  const size_t colon = message.rfind(": ");
  if (colon == std::string::npos || colon == 0) return message;
  std::string reason = message.substr(colon + 2);
  std::string what = message.substr(0, colon);
  // "Not a directory [/tmp/x/Log]": the path in brackets goes with the rest.
  if (size_t bracket = reason.find(" ["); bracket != std::string::npos && reason.back() == ']') {
    what += " " + reason.substr(bracket + 1);
    reason.erase(bracket);
  }
  if (reason.empty() || reason.find('/') != std::string::npos) return message;
  return reason + " (" + what + ")";
}

void GameMgr::TellWriteFailure() {
  if (writeFailureTold_) return;
  const std::optional<std::string> failure = engine::WriteFailures::First();
  if (!failure) return;
  InstallPanel* panel = UIMgr::Instance().GetPanel<InstallPanel>();
  if (!panel) return;  // told when the panel arrives
  panel->SetHint(kWriteFailureHint + ReasonFirst(*failure));
  writeFailureTold_ = true;
}

}  // namespace skyloft
