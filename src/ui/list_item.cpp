/*
 * Turns pointer and button input into the item's own events, which carry no index.
 */
#include "ui/list_item.h"


namespace MyFramework {

void ListItem::Awake() { btns = GetSceneObject()->GetComponentsInChildren<engine::Button>(true); }

void ListItem::Init() {
  // Each call adds one more handler per button, so binding again needs Clear first; otherwise one
  // press would raise onClick twice.
  for (auto* btn : btns) {
    engine::SceneObject* obj = btn->GetSceneObject();
    // The name is read at the click, so a rename is seen.
    btn->onClick.AddListener([this, obj] { onClick.Invoke(obj->Name(), obj); });
  }
  onInit.Invoke();
}

void ListItem::Refresh() { onInit.Invoke(); }

void ListItem::Clear() {
  onInit.RemoveAllListeners();
  onClick.RemoveAllListeners();
  onSelect.RemoveAllListeners();
  onHover.RemoveAllListeners();
  onDisHover.RemoveAllListeners();
  for (auto* btn : btns) btn->onClick.RemoveAllListeners();
}

void ListItem::OnPointerClick(engine::PointerEventData&) { onSelect.Invoke(); }
void ListItem::OnPointerEnter(engine::PointerEventData&) { onHover.Invoke(); }
void ListItem::OnPointerExit(engine::PointerEventData&) { onDisHover.Invoke(); }

}  // namespace MyFramework
