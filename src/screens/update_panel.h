// The first screen: shown while the self-update check runs. It shows the
// release notes of a newer build with the choice to update or go on, the
// download progress, an error frame with a retry, and a picture while the new
// build installs. UpdateMgr drives what it shows through the five operations
// below; its buttons call back into UpdateMgr and GameMgr.
//
// The template's root holds three frames, taken by child position, not by
// name: 0 the update frame, 1 the error frame, 2 the download frame.
#pragma once

#include "engine/widgets/scroll_rect.h"
#include <string>

#include "engine/reflect/reflect.h"
#include "ui/base_panel.h"

namespace engine {
class Button;
class Image;
class RichText;
class SceneObject;
class Text;
}  // namespace engine

namespace skyloft {

class UpdatePanel : public MyFramework::BasePanel {
 public:
  UpdatePanel() = default;

  // Shows the update frame with `content` (rich text) as the notes.
  void UpdateContent(const std::string& content);
  // Makes "BtnCancel" interactable or not; it stays visible either way.
  void UpdateBtnCancel(bool active);
  // Shows the error frame and hides the download frame. Without arguments
  // the frame says what its template says: the update server cannot be
  // reached. Otherwise `title` says what failed and `detail` why, cut to
  // one line (the log has it whole).
  void ShowError();
  void ShowError(const std::string& title, const std::string& detail);
  // Fills the progress bar to `value` (0 to 1) and writes the percentage.
  void UpdateProgress(float value);
  // Shows or hides the picture shown while the new build installs.
  void SetInstallImageActive(bool v);

  // The progress text for `value`: value * 100 in the general format of a
  // float (up to 7 significant digits, no trailing zeros), then "%":
  // 0.5 -> "50%", 1/3 -> "33.33333%".
  static std::string ProgressText(float value);

  void OnCreate() override;
  void OnInit() override;
  void OnClick(const std::string& btnName) override;
  void OnClear() override;

 private:
  engine::SceneObject* frameUpdate = nullptr;
  engine::SceneObject* frameError = nullptr;
  engine::SceneObject* frameDownload = nullptr;
  engine::RichText* txtContent = nullptr;
  engine::Text* txtProgress = nullptr;
  engine::Image* imgFore = nullptr;
  engine::Button* btnCancel = nullptr;
  engine::Image* imgInstall = nullptr;
  engine::ScrollRect* notesScroll = nullptr;
  engine::RectTransform* scrollHint = nullptr;
  engine::Text* errorTitle = nullptr;
  engine::Text* errorBody = nullptr;
  std::string unreachableTitle_;
  std::string unreachableBody_;

  // The notes' box is as tall as their text (at least the view), so the
  // scroll stops at their end; the hint shows when they hold more than
  // shows, its length the part that shows and its place where.
  void FitNotes();
  void PlaceScrollHint();
};

// Found by templates under its type name.
SKYLOFT_REFLECT_PANEL(UpdatePanel, "skyloft.UpdatePanel")

}  // namespace skyloft
