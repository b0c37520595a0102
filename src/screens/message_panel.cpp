#include "screens/message_panel.h"

#include "host/java_msg_handler.h"
#include "installer/install_mgr.h"
#include "ui/ui_mgr.h"

namespace skyloft {

using MyFramework::UIMgr;

engine::SceneObject* MessagePanel::CurFrame() const {
  auto frame = curFrame.lock();
  // A destroyed scene object can still be held by another owner, so a successful lock alone is not
  // enough.
  return frame && !frame->IsDestroyed() ? frame.get() : nullptr;
}

void MessagePanel::UpdatePanel(MsgOpenType type) {
  openType = type;
  InstallMgr& mgr = InstallMgr::Instance();
  // The welcome speaks of the list's packages: over an empty list the
  // guidance on getting one speaks instead, and the welcome waits for a
  // start with packages (nothing is recorded).
  const bool nothingToWelcomeTo = openType == MsgOpenType::Guidence && mgr.ListScenes().empty();
  if (mgr.DontShowAgainDic().contains(openType) || nothingToWelcomeTo) {
    UIMgr::Instance().Hide<MessagePanel>();
    return;
  }
  engine::SceneObject* frame = GetSceneObject()->GetChild(static_cast<size_t>(openType));
  curFrame = frame->Weak();
  frame->SetActive(true);
}

void MessagePanel::OnClick(const std::string& btnName) {
  if (btnName == "BtnTurnToSidequest") {
    JavaMsgHandler::Instance()->CallJava("turnToStore");
    UIMgr::Instance().Hide<MessagePanel>();
  } else if (btnName == "BtnClose") {
    UIMgr::Instance().Hide<MessagePanel>();
  } else if (btnName == "BtnGotIt_Guidence") {
    InstallMgr::Instance().RememberDontShowAgain(openType);
    UIMgr::Instance().Hide<MessagePanel>();
  }
}

void MessagePanel::OnToggle(const std::string& /*togName*/, bool /*flag*/) {}

void MessagePanel::OnClear() {
  if (engine::SceneObject* frame = CurFrame()) frame->SetActive(false);
}

}  // namespace skyloft
