/*
 * Connects a panel's controls to its virtual hooks and runs its fades. Awake files and wires the
 * controls before OnCreate, so GetUI already works there. OnShow and OnHide set the starting alpha
 * and hand a routine to TaskMgr, which then steps the alpha of the shared canvas group.
 */
#include "ui/base_panel.h"

#include <stdexcept>

#include "core/task_mgr.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/button.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/image.h"
#include "engine/widgets/material.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"
#include "engine/widgets/toggle.h"
#include "res/res_mgr.h"
#include "ui/base_list.h"

namespace MyFramework {

void BasePanel::Awake() {
  // May stay null: with isFade off the panel needs no canvas group, and Group() throws only once a
  // fade asks for it.
  canvasGroup = GetComponent<engine::CanvasGroup>();
  FindUI();
  OnCreate();
}

void BasePanel::FindUI() {
  auto controls = GetSceneObject()->GetComponentsInChildren<engine::UIBehaviour>(true);
  auto material = ResMgr::Instance().LoadRes<engine::Material>("Materials/UIOverlay");
  for (auto* c : controls) {
    // The name as it is now: hooks get it even if the object is renamed.
    const std::string key = c->ObjectName();
    // Components on one object, or on objects of the same name, share an entry; GetUI picks among
    // them by type.
    uiDic[key].push_back(c);
    if (auto* btn = dynamic_cast<engine::Button*>(c)) {
      btn->onClick.AddListener([this, key] { OnClick(key); });
    } else if (auto* tog = dynamic_cast<engine::Toggle*>(c)) {
      tog->onValueChanged.AddListener([this, key](bool value) { OnToggle(key, value); });
    } else if (auto* sld = dynamic_cast<engine::Slider*>(c)) {
      sld->onValueChanged.AddListener([this, key](float value) { OnSlider(key, value); });
    } else if (auto* list = dynamic_cast<BaseList*>(c)) {
      list->onInitItem.AddListener([this, key](engine::SceneObject* item, int index) { OnInitItem(key, item, index); });
      list->onItemBtnClick.AddListener(
          [this, key](engine::SceneObject* item, int index, engine::SceneObject* btnObj, std::string btnName) {
            OnItemBtnClick(key, item, index, btnObj, btnName);
          });
      list->onSelectItem.AddListener(
          [this, key](engine::SceneObject* item, int index) { OnSelectItem(key, item, index); });
      list->onHoverItem.AddListener([this, key](engine::SceneObject* item, int index) { OnHoverItem(key, item, index); });
      list->onDisHoverItem.AddListener(
          [this, key](engine::SceneObject* item, int index) { OnDisHoverItem(key, item, index); });
    }
    // Tested apart from the event chain above, so wiring a control's events never decides whether
    // it gets the material.
    if (auto* img = dynamic_cast<engine::Image*>(c)) {
      img->material = material;
    } else if (auto* txt = dynamic_cast<engine::Text*>(c)) {
      txt->material = material;
    }
  }
}

engine::CanvasGroup& BasePanel::Group() {
  if (!canvasGroup) {
    throw std::logic_error("panel " + ObjectName() + " fades but has no canvas group on its own object");
  }
  return *canvasGroup;
}

void BasePanel::OnShow() {
  if (!isFade) return;
  // Set before the routine first runs, so the panel does not appear at its old alpha.
  Group().alpha = 0;
  fadeIn = TaskMgr::Run(OnShowInternal());
}

void BasePanel::OnHide(Action callBack) {
  OnClear();
  if (isFade) {
    // A hide during a fade-in, say at 0.4, jumps to 1 and fades the whole way down.
    Group().alpha = 1;
    fadeOut = TaskMgr::Run(OnHideInternal(std::move(callBack)));
  } else if (callBack) {
    callBack();
  }
}

// The fades run on the app's host, not on the panel: a panel destroyed while
// one runs (its scene changed) ends the fade instead of being touched.
engine::Routine BasePanel::OnShowInternal() { return FadeIn(this, AliveToken()); }

engine::Routine BasePanel::OnHideInternal(Action callBack) {
  return FadeOut(this, AliveToken(), std::move(callBack));
}

engine::Routine BasePanel::FadeIn(BasePanel* panel, std::weak_ptr<void> alive) {
  // The token is tested first on every pass, as the panel may go during the wait. Sums of 0.1f
  // need not hit 1 exactly, hence the test for less than 1.
  while (!alive.expired() && panel->Group().alpha < 1) {
    panel->Group().alpha = panel->Group().alpha + 0.1f;
    co_yield engine::WaitSeconds{0.01};
  }
}

engine::Routine BasePanel::FadeOut(BasePanel* panel, std::weak_ptr<void> alive, Action callBack) {
  if (alive.expired()) co_return;
  // A fade-in left running would keep adding alpha while this loop takes it away.
  if (panel->fadeIn) panel->fadeIn->Stop();
  while (!alive.expired() && panel->Group().alpha > 0) {
    panel->Group().alpha = panel->Group().alpha - 0.1f;
    co_yield engine::WaitSeconds{0.005};
  }
  // If the panel was destroyed during the fade, the callback is dropped. Nothing here touches the
  // panel after the call.
  if (!alive.expired() && callBack) callBack();
}

}  // namespace MyFramework
