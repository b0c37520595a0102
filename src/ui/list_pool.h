// Idle list items, kept inactive under the list and handed out again most
// recently saved first; new ones are copies of the item template.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/rect_transform.h"

namespace MyFramework {

class ListPool {
 public:
  ListPool(engine::RectTransform* list, engine::RectTransform* item) : list(list), itemTemplate(item) {}

  // The most recently saved object, or a new copy of the template under the
  // list; activated.
  engine::SceneObject* GetItem();
  // Deactivates the object and keeps it for the next GetItem.
  void SaveItem(engine::SceneObject* item);
  size_t Size() const { return stack.size(); }

  engine::RectTransform* list;
  engine::RectTransform* itemTemplate;
  // Objects destroyed while pooled are skipped when handed out.
  std::vector<std::weak_ptr<engine::SceneObject>> stack;
};

}  // namespace MyFramework
