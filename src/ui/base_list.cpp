/*
 * Supplies the list's item template, found when first needed and then cached, and binds item
 * objects to indexes by relaying their events into the list's own.
 */
#include "ui/base_list.h"

#include <stdexcept>

#include "engine/scene/instantiate.h"
#include "ui/list_item.h"

namespace MyFramework {

engine::RectTransform* BaseList::ItemTemplate() {
  if (!itemTemplate) {
    engine::SceneObject* child = GetSceneObject()->FindChild("Item");
    if (child) {
      itemTemplate = engine::GetRectTransform(child);
      child->SetActive(false);
    }
  }
  return itemTemplate;
}

// The copy constructor takes over the source's pointer; this turns it into the clone's own
// template.
void BaseList::RemapReferences(const engine::CloneMap& map) { itemTemplate = map.Map(itemTemplate); }

void BaseList::ResetItemEvent(engine::SceneObject* itemObj, int index) {
  auto* item = itemObj->GetComponent<ListItem>();
  if (!item) throw std::logic_error("list item " + itemObj->Name() + " has no ListItem component");
  // Without this, an item bound to 2 and then to 5 would report both indexes.
  item->Clear();
  item->onInit.AddListener([this, itemObj, index] { onInitItem.Invoke(itemObj, index); });
  item->onSelect.AddListener([this, itemObj, index] { onSelectItem.Invoke(itemObj, index); });
  item->onClick.AddListener([this, itemObj, index](std::string btnName, engine::SceneObject* btnObj) {
    onItemBtnClick.Invoke(itemObj, index, btnObj, btnName);
  });
  item->onHover.AddListener([this, itemObj, index] { onHoverItem.Invoke(itemObj, index); });
  item->onDisHover.AddListener([this, itemObj, index] { onDisHoverItem.Invoke(itemObj, index); });
  // Comes last, so the onInit listener is already in place.
  item->Init();
}

}  // namespace MyFramework
