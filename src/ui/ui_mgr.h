// Owns the UI root ("ui/Canvas", with its layers Bottom, Middle and Top) and
// every panel on it, at most one instance per panel class, keyed by the
// class's simple name. Panels load from the templates "ui/" + class name.
//
// Choices where the rules leave them open:
// - A ShowAsync of a panel whose load is already in flight is ignored: no
//   second load, and its callback is not called (as for a panel that is
//   already shown). The first load places the panel.
// - A Hide of a panel whose fade-out is still running is ignored; the first
//   hide's completion destroys or deactivates it.
// - A template that is missing, or lacks the panel's component, is reported
//   to the log with its name and nothing is placed, so the app goes on.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/delegate.h"
#include "core/log_mgr.h"
#include "core/single_base.h"
#include "core/type_name.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/event_trigger.h"
#include "res/ab_mgr.h"
#include "ui/base_panel.h"
#include "ui/e_ui_layer.h"

namespace MyFramework {

class UIMgr : public SingleBase<UIMgr> {
 public:
  ~UIMgr();
  // The last shown panel of the highest layer that has one; none without.
  engine::SceneObject* TopmostPanelObject() const;
  template <typename T>
  using PanelCallback = Delegate<void(T*)>;

  std::map<std::string, BasePanel*> panelDic;
  engine::RectTransform* canvas = nullptr;
  engine::RectTransform* bottom = nullptr;
  engine::RectTransform* middle = nullptr;
  engine::RectTransform* top = nullptr;

  template <typename T>
  void Show(EUILayer layer, PanelCallback<T> callBack = nullptr) {
    const std::string name = SimpleTypeName<T>();
    if (ShowRegistered<T>(name, callBack)) return;
    engine::SceneObject* obj = ABMgr::Instance().LoadRes<engine::SceneObject>("ui/" + name);
    if (T* panel = TakePanel<T>(name, obj)) Place<T>(name, panel, layer, callBack);
  }

  template <typename T>
  void ShowAsync(EUILayer layer, PanelCallback<T> callBack = nullptr) {
    const std::string name = SimpleTypeName<T>();
    if (ShowRegistered<T>(name, callBack)) return;
    if (!loading_.insert(name).second) return;  // a load of it is in flight
    // The mark goes when the load ends, also when the loader fails and the
    // callback never comes, so a later ShowAsync can try again.
    auto mark = std::make_shared<LoadingMark>(name, alive_);
    ABMgr::Instance().LoadResAsync<engine::SceneObject>(
        "ui/" + name, [this, mark, name, layer, callBack](engine::SceneObject* obj) {
          loading_.erase(name);
          if (T* panel = TakePanel<T>(name, obj)) Place<T>(name, panel, layer, callBack);
        });
  }

  template <typename T>
  void Hide() {
    HidePanel(SimpleTypeName<T>());
  }

  template <typename T>
  T* GetPanel() {
    return dynamic_cast<T*>(Find(SimpleTypeName<T>()));
  }

  template <typename T>
  bool IsShow() {
    BasePanel* panel = Find(SimpleTypeName<T>());
    if (!panel) return false;
    if (panel->isDestroyOnHide) return true;
    return panel->GetSceneObject()->ActiveSelf();
  }

  // Adds one more entry for `triggerType` with `callBack` to the event
  // trigger of the control's object (adding the trigger when it has none).
  void AddCustomEventListener(engine::UIBehaviour* ui, engine::EventTriggerType triggerType,
                              engine::UIEvent<engine::PointerEventData&>::Handler callBack);

  // Whether a ShowAsync of the panel is waiting for its template.
  bool IsLoading(const std::string& panelName) const { return loading_.count(panelName) > 0; }

 private:
  friend class SingleBase<UIMgr>;
  UIMgr();

  // The registered panel, or none; forgets a panel whose object is gone.
  BasePanel* Find(const std::string& name);
  void HidePanel(const std::string& name);
  void PlaceOnLayer(BasePanel* panel, EUILayer layer);
  void Register(const std::string& name, BasePanel* panel);

  // Step 1 of Show: true when the panel is registered (and was shown again
  // if it was a hidden kept panel).
  template <typename T>
  bool ShowRegistered(const std::string& name, const PanelCallback<T>& callBack) {
    BasePanel* panel = Find(name);
    if (!panel) return false;
    if (panel->isDestroyOnHide || panel->GetSceneObject()->ActiveInHierarchy()) return true;
    panel->GetSceneObject()->SetActive(true);
    panel->OnShow();
    if (callBack) callBack(dynamic_cast<T*>(panel));
    return true;
  }

  template <typename T>
  T* TakePanel(const std::string& name, engine::SceneObject* obj) {
    if (!obj) {
      LogMgr::Error("UIMgr: there is no panel template ui/" + name + "; the panel " + name + " is not shown");
      return nullptr;
    }
    T* panel = obj->GetComponent<T>();
    if (!panel) {
      LogMgr::Error("UIMgr: the template ui/" + name + " has no " + name + " component; the panel is not shown");
      engine::SceneObject::Destroy(obj);
    }
    return panel;
  }

  template <typename T>
  void Place(const std::string& name, T* panel, EUILayer layer, const PanelCallback<T>& callBack) {
    PlaceOnLayer(panel, layer);
    Register(name, panel);
    panel->OnShow();
    if (callBack) callBack(panel);
  }

  // Forgets a name in loading_ when the load it marks has ended, if the
  // manager is still there.
  struct LoadingMark {
    LoadingMark(std::string n, std::weak_ptr<char> m) : name(std::move(n)), mgr(std::move(m)) {}
    ~LoadingMark() {
      if (!mgr.expired()) UIMgr::Instance().loading_.erase(name);
    }
    std::string name;
    std::weak_ptr<char> mgr;
  };

  std::map<std::string, std::weak_ptr<void>> panelAlive_;
  std::set<std::string> loading_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace MyFramework
