// The plain list: one scene object per item, at most 64 of them, all bound
// and filled in again whenever the count changes.
#pragma once

#include <vector>

#include "ui/base_list.h"

namespace MyFramework {

class ListItem;

class ItemList : public BaseList {
 public:
  static constexpr int kMaxItems = 64;

  ItemList() = default;
  ItemList(const ItemList& other) : BaseList(other) {}

  // Index i holds item i.
  std::vector<ListItem*> itemList;

  // Ignores counts below 0 or above 64. Makes or destroys items to match,
  // then binds every item again in order.
  void SetItemCount(int count) override;
  // Binds item `index` again; throws std::out_of_range outside the items.
  void RefreshItem(int index);
  void RefreshAll();

  std::string TypeName() const override { return "ItemList"; }
  std::shared_ptr<engine::Component> Clone() const override { return std::make_shared<ItemList>(*this); }
};

}  // namespace MyFramework

#include "engine/reflect/reflect.h"
namespace MyFramework {
SKYLOFT_REFLECT_BEGIN(ItemList, "MyFramework.ItemList")
r.Field("itemTemplate", static_cast<engine::RectTransform* ItemList::*>(&BaseList::itemTemplate));
SKYLOFT_REFLECT_END()
}  // namespace MyFramework
