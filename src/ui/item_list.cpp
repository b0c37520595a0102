/*
 * Grows or shrinks the items at the tail, so lower indexes keep their objects when the count
 * changes. Each accepted count ends in RefreshAll, even an unchanged one, so handlers see the
 * items bound again.
 */
#include "ui/item_list.h"

#include <stdexcept>

#include "engine/scene/instantiate.h"
#include "ui/list_item.h"

namespace MyFramework {

void ItemList::SetItemCount(int count) {
  if (count < 0 || count > kMaxItems) return;
  Count = count;
  int have = static_cast<int>(itemList.size());
  if (have < count) {
    // Only growth needs the template, so shrinking works without one.
    if (!ItemTemplate()) throw std::logic_error("list " + ObjectName() + " has no item template (a child named Item)");
    engine::SceneObject* tmpl = ItemTemplate()->GetSceneObject();
    for (int i = have; i < count; ++i) {
      engine::SceneObject* obj = engine::Instantiate(tmpl, GetSceneObject());
      obj->SetName("Item-" + std::to_string(i));
      obj->SetActive(true);
      auto* item = obj->GetComponent<ListItem>();
      if (!item) throw std::logic_error("the item template of list " + ObjectName() + " has no ListItem component");
      itemList.push_back(item);
    }
  } else {
    // Going from the end keeps index i on item i: with 5 items and a count of 3, items 4 and 3 go,
    // in that order.
    for (int i = have - 1; i >= count; --i) {
      engine::SceneObject::Destroy(itemList[i]->GetSceneObject());
      itemList.pop_back();
    }
  }
  RefreshAll();
}

void ItemList::RefreshItem(int index) {
  if (index < 0 || index >= static_cast<int>(itemList.size())) {
    throw std::out_of_range("item " + std::to_string(index) + " of list " + ObjectName() + ", which has " +
                            std::to_string(itemList.size()));
  }
  ResetItemEvent(itemList[index]->GetSceneObject(), index);
}

void ItemList::RefreshAll() {
  for (size_t i = 0; i < itemList.size(); ++i) ResetItemEvent(itemList[i]->GetSceneObject(), static_cast<int>(i));
}

}  // namespace MyFramework
