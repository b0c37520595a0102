#include "screens/update_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "installer/game_mgr.h"
#include "screens/install_panel.h"
#include "engine/widgets/button.h"
#include "engine/render/text_height.h"
#include "engine/scene/rect_transform.h"
#include "engine/widgets/image.h"
#include "engine/widgets/text.h"
#include "ui/ui_mgr.h"
#include "update/update_mgr.h"

namespace skyloft {

using MyFramework::UIMgr;

std::string UpdatePanel::ProgressText(float value) {
  // The general format of a single-precision float: 7 significant digits at
  // most, trailing zeros and a bare decimal point dropped ("%g" does both).
  // The product is kept at the precision the headset's float unit keeps it
  // in before formatting, which is what makes 1/3 read "33.33333" rather
  // than the "33.33334" of a product rounded to a float first. The exponent
  // of very small values is written as the platform's general format writes
  // it: "5E-05".
  const double percent = static_cast<double>(value) * 100.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", percent);
  std::string text = buf;
  if (auto e = text.find('e'); e != std::string::npos) text[e] = 'E';
  return text + "%";
}

void UpdatePanel::OnCreate() {
  engine::SceneObject* root = GetSceneObject();
  frameUpdate = root->GetChild(0);
  frameError = root->GetChild(1);
  frameDownload = root->GetChild(2);
  txtContent = GetUI<engine::RichText>("TxtContent");
  txtProgress = GetUI<engine::Text>("TxtProgress");
  imgFore = GetUI<engine::Image>("ImgFore");
  btnCancel = GetUI<engine::Button>("BtnCancel");
  imgInstall = GetUI<engine::Image>("ImgInstall");
  if (auto* title = frameError->FindDescendant("TxtTitle")) errorTitle = title->GetComponent<engine::Text>();
  if (auto* body = frameError->FindDescendant("TxtBody")) errorBody = body->GetComponent<engine::Text>();
  if (errorTitle) unreachableTitle_ = errorTitle->GetText();
  if (errorBody) unreachableBody_ = errorBody->GetText();
  if (auto* notes = root->FindDescendant("Notes")) {
    notesScroll = notes->GetComponent<engine::ScrollRect>();
    if (auto* hint = notes->FindDescendant("ScrollHint")) scrollHint = engine::GetRectTransform(hint);
  }
  if (notesScroll) notesScroll->onValueChanged.AddListener([this](engine::Vector2) { PlaceScrollHint(); });
  FitNotes();
}

void UpdatePanel::FitNotes() {
  if (!txtContent || !notesScroll || !notesScroll->viewport) return;
  auto* content = engine::GetRectTransform(txtContent->GetSceneObject());
  const engine::Rect view = notesScroll->viewport->CanvasRect();
  const float textHeight = engine::WrappedTextHeight(*txtContent, view.width);
  content->sizeDelta = {content->sizeDelta->x, std::max(view.height, std::ceil(textHeight))};
  // Back inside the notes when they got shorter.
  content->anchoredPosition = {content->anchoredPosition->x,
                               std::clamp(content->anchoredPosition->y, 0.0f, content->sizeDelta->y - view.height)};
  PlaceScrollHint();
}

void UpdatePanel::PlaceScrollHint() {
  if (!scrollHint || !notesScroll || !notesScroll->viewport || !txtContent) return;
  auto* content = engine::GetRectTransform(txtContent->GetSceneObject());
  const float viewHeight = notesScroll->viewport->CanvasRect().height;
  const float contentHeight = content->sizeDelta->y;
  const bool more = contentHeight > viewHeight + 0.5f;
  scrollHint->GetSceneObject()->SetActive(more);
  if (!more) return;
  const float length = std::max(24.0f, viewHeight * viewHeight / contentHeight);
  const float scrolled = std::clamp(content->anchoredPosition->y / (contentHeight - viewHeight), 0.0f, 1.0f);
  scrollHint->sizeDelta = {scrollHint->sizeDelta->x, length};
  scrollHint->anchoredPosition = {scrollHint->anchoredPosition->x, -(viewHeight - length) * scrolled};
}

void UpdatePanel::OnInit() {}

void UpdatePanel::OnClear() {}

void UpdatePanel::OnClick(const std::string& btnName) {
  if (btnName == "BtnUpdate") {
    frameUpdate->SetActive(false);
    frameDownload->SetActive(true);
    UpdateMgr::Instance().SelfUpdate();
  } else if (btnName == "BtnCancel") {
    UIMgr::Instance().Hide<UpdatePanel>();
    GameMgr::Instance().Start();
  } else if (btnName == "BtnRetry") {
    frameError->SetActive(false);
    UpdateMgr::Instance().Update();
  }
}

void UpdatePanel::UpdateContent(const std::string& content) {
  frameUpdate->SetActive(true);
  txtContent->SetText(content);
  FitNotes();
}

void UpdatePanel::UpdateBtnCancel(bool active) { btnCancel->SetInteractable(active); }

void UpdatePanel::ShowError() { ShowError(unreachableTitle_, unreachableBody_); }

void UpdatePanel::ShowError(const std::string& title, const std::string& detail) {
  if (errorTitle) errorTitle->SetText(title);
  if (errorBody) {
    const float width = engine::GetRectTransform(errorBody->GetSceneObject())->Size().x;
    errorBody->SetText(InstallPanel::FitToLabel(errorBody, width, detail));
  }
  frameError->SetActive(true);
  frameDownload->SetActive(false);
}

void UpdatePanel::UpdateProgress(float value) {
  imgFore->SetFillAmount(value);
  txtProgress->SetText(ProgressText(value));
}

void UpdatePanel::SetInstallImageActive(bool v) { imgInstall->GetSceneObject()->SetActive(v); }

}  // namespace skyloft
