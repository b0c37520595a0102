// A modal message on the top layer in one of two variants: the guidance shown
// at start when the home app is installed (dismissable for good), and the
// pointer to the store when the home app is missing.
//
// The template's root holds one frame per variant in the order of
// MsgOpenType: child 0 the store message, child 1 the guidance. Both start
// inactive; UpdatePanel activates the one asked for.
#pragma once

#include <memory>
#include <string>

#include "screens/msg_open_type.h"
#include "engine/reflect/reflect.h"
#include "ui/base_panel.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace skyloft {

class MessagePanel : public MyFramework::BasePanel {
 public:
  MessagePanel() = default;

  // Shows the frame of `type`, or hides the panel at once when the user has
  // asked not to see that variant again. Callers pass it as the callback of
  // UIMgr::ShowAsync<MessagePanel>.
  void UpdatePanel(MsgOpenType type);

  MsgOpenType OpenType() const { return openType; }
  // The frame UpdatePanel activated, or none.
  engine::SceneObject* CurFrame() const;

  void OnClick(const std::string& btnName) override;
  void OnToggle(const std::string& togName, bool flag) override;
  void OnClear() override;

 private:
  MsgOpenType openType = MsgOpenType::TurnToSidequest;
  std::weak_ptr<engine::SceneObject> curFrame;
};

// Found by templates under its type name.
SKYLOFT_REFLECT_PANEL(MessagePanel, "skyloft.MessagePanel")

}  // namespace skyloft
