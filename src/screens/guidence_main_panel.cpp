/*
 * Hides the panel when its close button is clicked; other names do nothing.
 */
#include "screens/guidence_main_panel.h"

#include "ui/ui_mgr.h"

namespace skyloft {

void GuidenceMainPanel::OnClick(const std::string& btnName) {
  if (btnName == "BtnClose") MyFramework::UIMgr::Instance().Hide<GuidenceMainPanel>();
}

}  // namespace skyloft
