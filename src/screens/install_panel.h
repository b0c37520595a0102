// The main screen: one scrolling list with a row per environment package and
// the panel-wide buttons (download, pause and continue all, refresh, open the
// home app, the host's environment list and unknown-sources page, quit).
//
// It holds no package data: every row is drawn from InstallMgr's ListScenes
// and states, every button forwards to InstallMgr, the host bridge or
// GameMgr. The installer redraws rows, locks buttons and shows the busy
// indicator through the operations below.
#pragma once

#include <string>

#include "engine/reflect/reflect.h"
#include "ui/base_panel.h"

namespace engine {
class Button;
class TextBase;
class Image;
class SceneObject;
}  // namespace engine

namespace MyFramework {
class LoopList;
class MButton;
}  // namespace MyFramework

namespace skyloft {

// The controls of a package row, by their position in the row's UITemplate.
namespace row {
inline constexpr int kName = 0;            // text label: the package name
inline constexpr int kBtnDownload = 1;     // None, DownloadError
inline constexpr int kImgInstalled = 2;    // InstallDone
inline constexpr int kImgInstalling = 3;   // Installing
inline constexpr int kBtnPause = 4;        // Downloading
inline constexpr int kBtnContinue = 5;     // DownloadPausing
inline constexpr int kBtnInstall = 6;      // InstallError
inline constexpr int kBtnDelete = 7;       // None, DownloadError, InstallError, InstallDone
inline constexpr int kTxtQueue = 8;        // text label: the queue message, or why a download or install failed
inline constexpr int kImgProgress = 9;     // fill: progress while Downloading
inline constexpr int kImgPausedProgress = 10;  // fill: progress while DownloadPausing
inline constexpr int kControlCount = 11;
}  // namespace row

class InstallPanel : public MyFramework::BasePanel {
 public:
  InstallPanel() = default;

  // Sets the list's item count to the number of packages; after a (re)load
  // and after a package is removed.
  void UpdateList();
  // Flags the row at `index` for redrawing at the list's next check.
  void RefreshListItem(int index);
  // Locks (false) or unlocks (true) "BtnTurnToMain", "BtnTurnToUnkownSource"
  // and "BtnRefresh"; the other buttons stay usable.
  void SetBtnTurnActive(bool isActive);
  // Shows or hides the busy indicator of the install queue.
  void SetInstallImageActive(bool flag);
  // Replaces the text of the hint line under the toolbar ("TxtHint").
  void SetHint(const std::string& text);
  // Puts kDeviceGoneHint at the front of the hint line (the text of SetHint,
  // if any, follows it) or takes it away again.
  void SetDeviceGone(bool gone);
  static constexpr const char* kDeviceGoneHint = "The headset does not answer: connect it, then press Refresh.";
  // The same for a headset that the host connects again by itself (over
  // Wi-Fi).
  static constexpr const char* kDeviceAwayHint =
      "The headset on Wi-Fi does not answer: connecting again every few seconds (wake it up), then press Refresh.";

  // Whether the message panel is up; the panel drops its clicks meanwhile.
  bool isMsgPanelShow() const;

  void OnCreate() override;
  void OnInit() override;
  void OnInitItem(const std::string& listName, engine::SceneObject* item, int index) override;
  void OnItemBtnClick(const std::string& listName, engine::SceneObject* item, int index,
                      engine::SceneObject* btnObj, const std::string& btnName) override;
  void OnClick(const std::string& btnName) override;
  void OnClear() override;
  // Pauses the running downloads when the app loses the foreground and
  // continues those when it comes back, shown or not; a download the user
  // paused stays paused.
  void OnAppPause(bool pauseStatus) override;

  // `text` on one line, cut with an ellipsis where it would run wider than
  // `width` in the label's font.
  static std::string FitToLabel(const engine::TextBase* label, float width, std::string text);
  // `text` with the longest path in it (from a "/" that begins a word to
  // the next space, ")" or ": ") shortened in its middle, keeping its start
  // and more of its end (the file's name), as far as needed for the text to
  // fit `width` in the label's font; what the label cannot show even so it
  // cuts itself.
  static std::string ShortenPathToFit(const engine::TextBase* label, float width, std::string text);

  // The package list, "ListInstall"; the installer flags rows through it.
  MyFramework::LoopList* listInstall = nullptr;

 private:
  MyFramework::MButton* btnTurnToMain = nullptr;
  engine::Button* btnRefresh = nullptr;
  engine::Image* imgInstall = nullptr;
  MyFramework::MButton* btnTurnToUnkownSource = nullptr;
  std::string downloadQueueContent = "Donwload Queued...";
  std::string installQueueContent = "Installation Queued...";
  // Followed by the download's error text.
  std::string downloadFailedContent = "Download failed: ";
  // Followed by the reason the host gave; without one the install button's
  // own fixed text shows.
  std::string installFailedContent = "Install failed: ";
  // The hint line: the template's tip, or what SetHint put there.
  void ShowHint();
  std::string templateHint_;
  std::string hint_;
  bool deviceGone_ = false;
};

// Found by templates under its type name.
SKYLOFT_REFLECT_PANEL(InstallPanel, "skyloft.InstallPanel")

}  // namespace skyloft
