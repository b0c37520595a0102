// The component at the root of every panel template. When the panel is
// created it files every UI control inside it by the name of its scene object
// and wires the controls' events to the hooks below, so a screen never
// subscribes to a control: it compares names in its hooks. It fades in on
// show and out on hide through the canvas group on its own object (ten steps
// of 0.1 alpha, 0.01 s apart in, 0.005 s apart out).
//
// Order of hooks: creation (FindUI, then OnCreate) when the loader makes the
// panel; OnShow from the panel manager; OnInit on the panel's first frame;
// OnHide (OnClear, fade-out, the manager's completion action) on every hide.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/delegate.h"
#include "core/task_state.h"
#include "engine/loop/routine.h"
#include "engine/scene/component.h"
#include "engine/widgets/ui_behaviour.h"

namespace engine {
class CanvasGroup;
}

namespace MyFramework {

class BasePanel : public engine::Component {
 public:
  using Action = Delegate<void()>;

  bool isFade = true;
  bool isDestroyOnHide = true;
  std::map<std::string, std::vector<engine::UIBehaviour*>> uiDic;
  engine::CanvasGroup* canvasGroup = nullptr;
  TaskPtr fadeIn;
  TaskPtr fadeOut;

  // The first component filed under `objName` that is a T; none otherwise.
  template <typename T>
  T* GetUI(const std::string& objName) const {
    auto it = uiDic.find(objName);
    if (it == uiDic.end()) return nullptr;
    for (auto* c : it->second) {
      if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
  }

  // Hooks for the screens.
  virtual void OnClick(const std::string& /*btnName*/) {}
  virtual void OnToggle(const std::string& /*togName*/, bool /*flag*/) {}
  virtual void OnSlider(const std::string& /*sldName*/, float /*value*/) {}
  virtual void OnInitItem(const std::string& /*listName*/, engine::SceneObject* /*item*/, int /*index*/) {}
  virtual void OnSelectItem(const std::string& /*listName*/, engine::SceneObject* /*item*/, int /*index*/) {}
  virtual void OnItemBtnClick(const std::string& /*listName*/, engine::SceneObject* /*item*/, int /*index*/,
                              engine::SceneObject* /*btnObj*/, const std::string& /*btnName*/) {}
  virtual void OnHoverItem(const std::string& /*listName*/, engine::SceneObject* /*item*/, int /*index*/) {}
  virtual void OnDisHoverItem(const std::string& /*listName*/, engine::SceneObject* /*item*/, int /*index*/) {}
  virtual void OnCreate() {}
  virtual void OnInit() {}
  virtual void OnClear() {}
  // Starts the fade-in (alpha 0 now, then up to 1).
  virtual void OnShow();
  // OnClear, then the fade-out (alpha 1 now, then down to 0), then
  // `callBack` (may be null); without fading, `callBack` at once.
  virtual void OnHide(Action callBack);

  // Files and wires every UI control of the panel's hierarchy.
  void FindUI();
  engine::Routine OnShowInternal();
  engine::Routine OnHideInternal(Action callBack);
  // The fade bodies. They take the panel's liveness token when the routine
  // is made, not when it first runs a frame later, so a panel destroyed in
  // between is never touched.
  static engine::Routine FadeIn(BasePanel* panel, std::weak_ptr<void> alive);
  static engine::Routine FadeOut(BasePanel* panel, std::weak_ptr<void> alive, Action callBack);

  // The creation sequence, then OnInit on the first frame.
  void Awake() override;
  void Start() override { OnInit(); }

 private:
  engine::CanvasGroup& Group();
};

}  // namespace MyFramework

#include "engine/reflect/reflect.h"

// Describes a panel class for templates: its type name and the two settings
// of the panel base. Use it next to the panel class, in its namespace:
//   SKYLOFT_REFLECT_PANEL(InstallPanel, "skyloft.InstallPanel")
#define SKYLOFT_REFLECT_PANEL(Type, FullName)                                           \
  SKYLOFT_REFLECT_BEGIN(Type, FullName)                                                 \
  r.Field("isFade", static_cast<bool Type::*>(&::MyFramework::BasePanel::isFade));      \
  r.Field("isDestroyOnHide", static_cast<bool Type::*>(&::MyFramework::BasePanel::isDestroyOnHide)); \
  SKYLOFT_REFLECT_END()

namespace MyFramework {
SKYLOFT_REFLECT_PANEL(BasePanel, "MyFramework.BasePanel")
}  // namespace MyFramework
