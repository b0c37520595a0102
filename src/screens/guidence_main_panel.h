// The guidance screen shown when the home app has left no catalogue: how to
// open the home app and publish its list of environments, and "BtnClose".
#pragma once

#include <string>

#include "engine/reflect/reflect.h"
#include "ui/base_panel.h"

namespace skyloft {

class GuidenceMainPanel : public MyFramework::BasePanel {
 public:
  GuidenceMainPanel() = default;

  void OnClick(const std::string& btnName) override;
};

// Found by templates under its type name.
SKYLOFT_REFLECT_PANEL(GuidenceMainPanel, "skyloft.GuidenceMainPanel")

}  // namespace skyloft
