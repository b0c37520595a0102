#include "screens/install_panel.h"

#include <algorithm>
#include <vector>

#include "engine/android/android_bridge.h"
#include "engine/widgets/button.h"
#include "engine/widgets/image.h"
#include "engine/widgets/text.h"
#include "host/java_msg_handler.h"
#include "installer/analyse_mgr.h"
#include "installer/analytics_event.h"
#include "installer/game_mgr.h"
#include "installer/install_mgr.h"
#include "screens/message_panel.h"
#include "ui/loop_list.h"
#include "ui/m_button.h"
#include "ui/ui_mgr.h"
#include "ui/ui_template.h"
#include "ui/ui_tools.h"

namespace skyloft {

using MyFramework::EUILayer;
using MyFramework::UIMgr;

namespace {

// A position without a control is skipped.
void SetControlActive(MyFramework::UITemplate* tmpl, int index, bool active) {
  if (engine::RectTransform* rect = tmpl->GetChildren(index)) rect->GetSceneObject()->SetActive(active);
}

// The controls a row shows: each of controls 1 to 8 is set active or not
// once, when the row's refresh ends, so that a control that stays on is not
// switched off and on again (which would redraw it on every refresh).
class RowControls {
 public:
  explicit RowControls(MyFramework::UITemplate* tmpl) : tmpl_(tmpl) {}
  RowControls(const RowControls&) = delete;
  RowControls& operator=(const RowControls&) = delete;
  ~RowControls() {
    for (int i = row::kBtnDownload; i <= row::kTxtQueue; ++i) SetControlActive(tmpl_, i, on_[i]);
  }
  void Activate(std::initializer_list<int> indexes) {
    for (int i : indexes) on_[i] = true;
  }

 private:
  MyFramework::UITemplate* tmpl_;
  bool on_[row::kTxtQueue + 1] = {};
};

// Label 8 in the secondary text colour for the queue messages, in the error
// colour for a failed download or install (the row template's colour is the
// former).
const engine::Color kQueueTextColor = *engine::Color::FromHex("#9AA7B4");
const engine::Color kErrorTextColor = *engine::Color::FromHex("#FF6B6B");

// Label 8 on one line, in the error colour.
void ShowFailure(RowControls& controls, MyFramework::UITemplate* tmpl, const std::string& text) {
  controls.Activate({row::kTxtQueue});
  auto* label = tmpl->GetControl<engine::Text>(row::kTxtQueue);
  const float width = tmpl->GetChildren(row::kTxtQueue)->Size().x;
  label->SetText(InstallPanel::FitToLabel(label, width, text));
  label->SetColor(kErrorTextColor);
}

// The positions at which the UTF-8 code points of `text` begin, and its end.
std::vector<size_t> CodePointBounds(const std::string& text) {
  std::vector<size_t> bounds;
  for (size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the bit form 10xxxxxx, so a byte that fails this test for 0x80
    // begins a code point. The three bytes 61 C3 A9 ("a" and an accented "e") give the bounds 0, 1
    // and 3. Cutting only at these positions never splits a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) bounds.push_back(i);
  }
  bounds.push_back(text.size());
  return bounds;
}

}  // namespace

std::string InstallPanel::FitToLabel(const engine::TextBase* label, float width, std::string text) {
  // One line: line breaks and other control characters read as spaces.
  for (char& c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, compare below
    // 0x20 and turn accented letters into spaces.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  auto widthOf = [label](const std::string& t) { return MyFramework::UITools::GetTextWidth(label, t); };
  if (widthOf(text) <= width) return text;
  // The longest start of the text that fits with the ellipsis behind it.
  static const std::string kEllipsis = "\u2026";
  const std::vector<size_t> bounds = CodePointBounds(text);
  // The start up to bounds[low] fits (the empty one is taken to); none past
  // bounds[high] does.
  size_t low = 0, high = bounds.size() - 1;
  // A binary search over the cut positions, which relies on a longer start never being narrower.
  // With five characters, low is 0 and high is 5, so 3 is tried first; if it fits, 4 is next, and
  // if that is too wide the search ends at 3.
  while (low < high) {
    // Rounding up guarantees progress: with low 0 and high 1, rounding down would give 0 again,
    // and a fit would leave low unchanged forever.
    const size_t mid = (low + high + 1) / 2;
    if (widthOf(text.substr(0, bounds[mid]) + kEllipsis) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // When not even one character fits, low is still 0 and the ellipsis is returned alone, even if
  // it is wider than the label.
  return text.substr(0, bounds[low]) + kEllipsis;
}

std::string InstallPanel::ShortenPathToFit(const engine::TextBase* label, float width, std::string text) {
  auto widthOf = [label](const std::string& t) { return MyFramework::UITools::GetTextWidth(label, t); };
  // The longest path: a word that starts with "/", up to a space or ": ".
  size_t from = std::string::npos, length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '/' || (i > 0 && text[i - 1] != ' ' && text[i - 1] != '(')) continue;
    size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != ')' &&
           !(text[end] == ':' && (end + 1 == text.size() || text[end + 1] == ' '))) {
      ++end;
    }
    if (end - i > length) {
      from = i;
      length = end - i;
    }
    i = end;
  }
  if (from == std::string::npos || widthOf(text) <= width) return text;
  static const std::string kEllipsis = "\u2026";
  const std::string path = text.substr(from, length);
  const std::vector<size_t> bounds = CodePointBounds(path);
  const size_t points = bounds.size() - 1;
  // The last name of the path and the "/" before it stay whole.
  const size_t slash = path.find_last_of('/', path.size() >= 2 ? path.size() - 2 : 0);
  const size_t namePoints =
      points - static_cast<size_t>(std::lower_bound(bounds.begin(), bounds.end(), slash) - bounds.begin());
  // `keep` code points of the path: up to a third from its start, the rest
  // (the name at least) from its end.
  auto shortened = [&](size_t keep) {
    const size_t tail = std::min(keep - 1, std::max(namePoints, keep - keep / 3));
    const size_t head = keep - tail;
    return text.substr(0, from) + path.substr(0, bounds[head]) + kEllipsis + path.substr(bounds[points - tail]) +
           text.substr(from + length);
  };
  const size_t shortest = std::max<size_t>(namePoints + 1, 6);
  if (points <= shortest + 1) return text;
  // The most of the path that lets the text fit, down to its name.
  size_t low = shortest, high = points - 1;
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (widthOf(shortened(mid)) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return shortened(low);
}

bool InstallPanel::isMsgPanelShow() const { return UIMgr::Instance().IsShow<MessagePanel>(); }

void InstallPanel::OnCreate() {
  listInstall = GetUI<MyFramework::LoopList>("ListInstall");
  btnTurnToMain = GetUI<MyFramework::MButton>("BtnTurnToMain");
  btnRefresh = GetUI<engine::Button>("BtnRefresh");
  imgInstall = GetUI<engine::Image>("ImgInstall");
  btnTurnToUnkownSource = GetUI<MyFramework::MButton>("BtnTurnToUnkownSource");
  // Both strings start out equal; ShowHint compares them later to tell whether SetHint has put a
  // message in place of the tip.
  if (auto* hint = GetUI<engine::Text>("TxtHint")) templateHint_ = hint_ = hint->GetText();
}

void InstallPanel::OnInit() {
  // The variant follows the answer known now, not the one when the panel
  // arrives.
  const MsgOpenType type =
      InstallMgr::Instance().MainAppExists() ? MsgOpenType::Guidence : MsgOpenType::TurnToSidequest;
  // The variant is captured by value because the callback can run after OnInit has returned and
  // its locals are gone.
  UIMgr::Instance().ShowAsync<MessagePanel>(EUILayer::Top, [type](MessagePanel* panel) { panel->UpdatePanel(type); });
  listInstall->SetItemCount(static_cast<int>(InstallMgr::Instance().ListScenes().size()));
  SetDeviceGone(!InstallMgr::Instance().DeviceReachable());
}

void InstallPanel::OnClear() {}

// SetHint and SetDeviceGone each store their own part and redraw the whole line, so they can be
// called in either order and neither loses what the other set.
void InstallPanel::SetHint(const std::string& text) {
  hint_ = text;
  ShowHint();
}

void InstallPanel::SetDeviceGone(bool gone) {
  deviceGone_ = gone;
  ShowHint();
}

void InstallPanel::ShowHint() {
  auto* hint = GetUI<engine::Text>("TxtHint");
  if (!hint) return;
  const char* gone = engine::android::Player::DeviceReconnects() ? kDeviceAwayHint : kDeviceGoneHint;
  std::string text;
  if (!deviceGone_) {
    text = hint_;
  } else if (hint_ == templateHint_) {
    // The tip gives way; a message set by SetHint stays behind the notice.
    text = gone;
  } else {
    text = std::string(gone) + "  " + hint_;
  }
  // A message with a long path in it keeps its reason in view.
  const float width = engine::GetRectTransform(hint->GetSceneObject())->Size().x;
  hint->SetText(ShortenPathToFit(hint, width, std::move(text)));
}

void InstallPanel::UpdateList() {
  listInstall->SetItemCount(static_cast<int>(InstallMgr::Instance().ListScenes().size()));
}

void InstallPanel::RefreshListItem(int index) { listInstall->RefreshItem(index); }

void InstallPanel::SetBtnTurnActive(bool isActive) {
  btnTurnToMain->SetInteractable(isActive);
  btnTurnToUnkownSource->SetInteractable(isActive);
  btnRefresh->SetInteractable(isActive);
}

void InstallPanel::SetInstallImageActive(bool flag) { imgInstall->GetSceneObject()->SetActive(flag); }

void InstallPanel::OnInitItem(const std::string& listName, engine::SceneObject* item, int index) {
  if (listName != "ListInstall") return;
  InstallMgr& mgr = InstallMgr::Instance();
  const InfoForInstaller& info = mgr.ListScenes().at(static_cast<size_t>(index));
  StateInfo* state = mgr.GetStateById(info);
  auto* tmpl = item->GetComponent<MyFramework::UITemplate>();

  // Controls 1 to 8 are off unless the state shows them; the name and the
  // two progress bars keep their active state (the bars sit inside buttons
  // 4 and 5).
  RowControls controls(tmpl);
  tmpl->GetControl<engine::Text>(row::kName)->SetText(info.name.value_or(""));
  if (!state) return;

  switch (state->stateType) {
    case StateType::None:
      controls.Activate({row::kBtnDownload, row::kBtnDelete});
      break;
    case StateType::DownloadError: {
      // The row says that the download failed, and why, on one line.
      controls.Activate({row::kBtnDownload, row::kBtnDelete});
      ShowFailure(controls, tmpl, downloadFailedContent + state->downloadErrorMsg.value_or(""));
      break;
    }
    case StateType::WaitForDownload:
      controls.Activate({row::kTxtQueue});
      tmpl->GetControl<engine::Text>(row::kTxtQueue)->SetText(downloadQueueContent);
      tmpl->GetControl<engine::Text>(row::kTxtQueue)->SetColor(kQueueTextColor);
      break;
    case StateType::Downloading:
      controls.Activate({row::kBtnPause});
      tmpl->GetControl<engine::Image>(row::kImgProgress)->SetFillAmount(state->downloadingProgress);
      break;
    case StateType::DownloadPausing:
      controls.Activate({row::kBtnContinue});
      tmpl->GetControl<engine::Image>(row::kImgPausedProgress)->SetFillAmount(state->downloadingProgress);
      break;
    case StateType::WaitForInstall:
      controls.Activate({row::kTxtQueue});
      tmpl->GetControl<engine::Text>(row::kTxtQueue)->SetText(installQueueContent);
      tmpl->GetControl<engine::Text>(row::kTxtQueue)->SetColor(kQueueTextColor);
      break;
    case StateType::Installing:
      controls.Activate({row::kImgInstalling});
      break;
    case StateType::InstallError: {
      controls.Activate({row::kBtnInstall, row::kBtnDelete});
      // The reason takes the place of the install button's fixed text.
      const std::string reason = mgr.InstallErrorReason(info.id);
      if (engine::SceneObject* fixed = tmpl->GetChildren(row::kBtnInstall)->GetSceneObject()->FindChild("TxtInstallFailed")) {
        fixed->SetActive(reason.empty());
      }
      if (!reason.empty()) ShowFailure(controls, tmpl, installFailedContent + reason);
      break;
    }
    case StateType::InstallDone:
      controls.Activate({row::kImgInstalled, row::kBtnDelete});
      break;
    case StateType::DownloadDone:
    case StateType::Install:
      break;
  }
}

void InstallPanel::OnItemBtnClick(const std::string& listName, engine::SceneObject* /*item*/, int index,
                                  engine::SceneObject* /*btnObj*/, const std::string& btnName) {
  if (isMsgPanelShow() || listName != "ListInstall") return;
  InstallMgr& mgr = InstallMgr::Instance();
  // The row index is turned into the package id, which the InstallMgr calls expect. It is copied
  // rather than referenced, so it stays valid if Remove changes the list.
  const int32_t id = mgr.ListScenes().at(static_cast<size_t>(index)).id;
  if (btnName == "BtnDownload") {
    mgr.Download(id);
  } else if (btnName == "BtnPause") {
    mgr.Pause(id);
  } else if (btnName == "BtnContinue") {
    mgr.Continue(id);
  } else if (btnName == "BtnInstall") {
    mgr.Install(id);
  } else if (btnName == "BtnDelete") {
    mgr.Remove(id);
  }
}

void InstallPanel::OnClick(const std::string& btnName) {
  if (isMsgPanelShow()) return;
  InstallMgr& mgr = InstallMgr::Instance();
  AnalyseMgr& analytics = AnalyseMgr::Instance();
  if (btnName == "BtnDownloadAll") {
    mgr.DownloadAll();
  } else if (btnName == "BtnPauseAll") {
    mgr.PauseAll();
  } else if (btnName == "BtnContinueAll") {
    analytics.InvokeEvent(AnalyticsEvent::Installer_Download_All);
    mgr.ContinueAll();
  } else if (btnName == "BtnRefresh") {
    // Saving comes first so that it records the state from before InitData runs; the other way
    // round it would write whatever InitData had just set up.
    mgr.Save();
    mgr.InitData();
  } else if (btnName == "BtnTurnToMain") {
    analytics.InvokeEvent(AnalyticsEvent::Installer_AppLab);
    mgr.TurnToMainApp();
  } else if (btnName == "BtnTurnToMain_1") {
    analytics.InvokeEvent(AnalyticsEvent::Installer_AppLab);
    mgr.TurnToMainApp_1();
  } else if (btnName == "BtnTurnToEnvironmentList") {
    analytics.InvokeEvent(AnalyticsEvent::Installer_HomeList);
    JavaMsgHandler::Instance()->CallJava("turnToEnvList");
  } else if (btnName == "BtnTurnToUnkownSource") {
    analytics.InvokeEvent(AnalyticsEvent::Installer_UnKnown);
    JavaMsgHandler::Instance()->CallJava("turnToUnSources");
  } else if (btnName == "BtnQuit") {
    analytics.InvokeEvent(AnalyticsEvent::Installer_Quit);
    GameMgr::Instance().Quit();
  }
}

void InstallPanel::OnAppPause(bool pauseStatus) {
  // What the user paused stays paused through the app's own pause.
  if (pauseStatus) {
    InstallMgr::Instance().PauseForApp();
  } else {
    InstallMgr::Instance().ContinueAfterApp();
  }
}

}  // namespace skyloft
