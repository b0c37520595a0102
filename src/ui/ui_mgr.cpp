/*
 * Owns the link between panel names and live panels, and the canvas layers they sit on. Register
 * stores a panel with its liveness token, and Find checks that token before giving the pointer
 * out, so callers that go through it don't meet a destroyed panel. HidePanel passes the panel a
 * closing action that either destroys or deactivates it. While the manager exists, it also answers
 * the event system's questions about keyboard scope and cancelling.
 */
#include "ui/ui_mgr.h"

#include <functional>
#include <stdexcept>

// The framework's own components, so that every panel template can name
// them: their descriptions register with the field registry wherever their
// headers are part of a linked file, and this file always is once panels
// are shown.
#include "engine/widgets/event_system.h"
#include "engine/widgets/selectable.h"
#include "ui/image_group.h"
#include "ui/item_list.h"
#include "ui/list_item.h"
#include "ui/loop_list.h"
#include "ui/m_button.h"
#include "ui/ui_template.h"

namespace MyFramework {

UIMgr::UIMgr() {
  engine::SceneObject* root = ABMgr::Instance().LoadRes<engine::SceneObject>("ui/Canvas");
  if (!root) throw std::runtime_error("UIMgr: the asset package ui has no template Canvas");
  canvas = engine::GetRectTransform(root);
  // The canvas outlives scene changes, so the layer pointers kept below stay usable.
  root->DontDestroyOnLoad();
  auto layer = [root](const char* name) {
    engine::SceneObject* obj = root->FindChild(name);
    // A missing layer gives null, which TopmostPanelObject and PlaceOnLayer both allow for.
    return obj ? engine::GetRectTransform(obj) : nullptr;
  };
  bottom = layer("Bottom");
  middle = layer("Middle");
  top = layer("Top");
  // Keyboard use: Tab moves through the topmost panel's controls; Escape
  // uses the close button of a message panel on top.
  auto& events = engine::EventSystem::Current();
  events.navigationScope = [this] { return TopmostPanelObject(); };
  events.cancelHandler = [this] {
    engine::SceneObject* panel = TopmostPanelObject();
    // Matches any name that contains this text, so prefixes and suffixes are allowed.
    if (!panel || panel->Name().find("MessagePanel") == std::string::npos) return;
    // The panel may hold a close button per layout; the one that shows.
    engine::SceneObject* close = nullptr;
    // Searches depth first and stops at the first match. An inactive object ends its branch, so
    // buttons of a hidden layout are not found.
    std::function<void(engine::SceneObject*)> look = [&](engine::SceneObject* o) {
      if (close || o->IsDestroyed() || !o->ActiveSelf()) return;
      auto* sel = o->GetComponent<engine::Selectable>();
      if (o->Name() == "BtnClose" && sel && sel->IsInteractable()) {
        close = o;
        return;
      }
      for (auto& c : o->Children()) look(c.get());
    };
    look(panel);
    if (!close) return;
    // A copy of the current event data is turned into a left click on the button, so the close
    // runs through its usual click handler.
    engine::PointerEventData data = engine::EventSystem::Current().Data();
    data.button = engine::PointerButton::Left;
    data.pointerPress = close;
    engine::ExecuteEvent<engine::IPointerClickHandler>(close, data, &engine::IPointerClickHandler::OnPointerClick);
  };
}

// Both handlers capture this, so they must be removed before the manager goes.
UIMgr::~UIMgr() {
  auto& events = engine::EventSystem::Current();
  events.navigationScope = nullptr;
  events.cancelHandler = nullptr;
}

engine::SceneObject* UIMgr::TopmostPanelObject() const {
  for (engine::RectTransform* layer : {top, middle, bottom}) {
    if (!layer) continue;
    auto children = layer->GetSceneObject()->Children();
    // Later children are drawn over earlier ones, so the search runs from the last.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (!(*it)->IsDestroyed() && (*it)->ActiveSelf()) return it->get();
    }
  }
  return nullptr;
}

BasePanel* UIMgr::Find(const std::string& name) {
  auto it = panelDic.find(name);
  if (it == panelDic.end()) return nullptr;
  auto alive = panelAlive_.find(name);
  if (alive == panelAlive_.end() || alive->second.expired()) {
    // Both maps lose the name together, so a panel made later under it starts afresh.
    panelDic.erase(it);
    panelAlive_.erase(name);
    return nullptr;
  }
  return it->second;
}

void UIMgr::Register(const std::string& name, BasePanel* panel) {
  panelDic[name] = panel;
  panelAlive_[name] = panel->AliveToken();
}

void UIMgr::PlaceOnLayer(BasePanel* panel, EUILayer layer) {
  engine::SceneObject* obj = panel->GetSceneObject();
  engine::RectTransform* parent = nullptr;
  switch (layer) {
    case EUILayer::Top:
      parent = top;
      break;
    case EUILayer::Middle:
      parent = middle;
      break;
    case EUILayer::Bottom:
      parent = bottom;
      break;
  }
  // Parenting comes first because the values below are relative to the parent. Zero offsets then
  // make the panel fill the area its anchors span.
  if (parent) obj->SetParent(parent->GetSceneObject());
  if (auto* rect = engine::GetRectTransform(obj)) {
    rect->SetLocalPosition({0, 0, 0});
    rect->SetLocalScale({1, 1});
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
  }
}

void UIMgr::HidePanel(const std::string& name) {
  BasePanel* panel = Find(name);
  if (!panel) return;
  if (panel->fadeOut && panel->fadeOut->Running()) return;  // already hiding
  BasePanel::Action done;
  if (panel->isDestroyOnHide) {
    // Captures the name, not the pointer: the panel may be gone by the time a fade ends, and Find
    // then returns null.
    done = BasePanel::Action([this, name] {
      if (BasePanel* p = Find(name)) {
        engine::SceneObject::Destroy(p->GetSceneObject());
        // Erased at once, so the name is free without waiting for the token to expire.
        panelDic.erase(name);
        panelAlive_.erase(name);
      }
    });
  } else {
    // The panel stays registered, so Find still returns it while it is inactive.
    done = BasePanel::Action([this, name] {
      if (BasePanel* p = Find(name)) p->GetSceneObject()->SetActive(false);
    });
  }
  panel->OnHide(done);
}

void UIMgr::AddCustomEventListener(engine::UIBehaviour* ui, engine::EventTriggerType triggerType,
                                   engine::UIEvent<engine::PointerEventData&>::Handler callBack) {
  if (!ui) return;
  engine::SceneObject* obj = ui->GetSceneObject();
  auto* trigger = obj->GetComponent<engine::EventTrigger>();
  // One trigger component serves the whole object; further calls add entries to it.
  if (!trigger) trigger = obj->AddComponent<engine::EventTrigger>();
  trigger->AddEntry(triggerType, std::move(callBack));
}

}  // namespace MyFramework
