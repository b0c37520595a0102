#include "ui/ui_mgr.h"

#include <stdexcept>

// The framework's own components, so that every panel template can name
// them: their descriptions register with the field registry wherever their
// headers are part of a linked file, and this file always is once panels
// are shown.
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
  root->DontDestroyOnLoad();
  auto layer = [root](const char* name) {
    engine::SceneObject* obj = root->FindChild(name);
    return obj ? engine::GetRectTransform(obj) : nullptr;
  };
  bottom = layer("Bottom");
  middle = layer("Middle");
  top = layer("Top");
}

BasePanel* UIMgr::Find(const std::string& name) {
  auto it = panelDic.find(name);
  if (it == panelDic.end()) return nullptr;
  auto alive = panelAlive_.find(name);
  if (alive == panelAlive_.end() || alive->second.expired()) {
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
    done = BasePanel::Action([this, name] {
      if (BasePanel* p = Find(name)) {
        engine::SceneObject::Destroy(p->GetSceneObject());
        panelDic.erase(name);
        panelAlive_.erase(name);
      }
    });
  } else {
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
  if (!trigger) trigger = obj->AddComponent<engine::EventTrigger>();
  trigger->AddEntry(triggerType, std::move(callBack));
}

}  // namespace MyFramework
