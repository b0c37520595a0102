/*
 * Recycles item objects through a stack of weak references, so pooling alone keeps no object
 * alive.
 */
#include "ui/list_pool.h"

#include "engine/scene/instantiate.h"

namespace MyFramework {

engine::SceneObject* ListPool::GetItem() {
  engine::SceneObject* obj = nullptr;
  // Dead entries are dropped only here, so Size may still count some.
  while (!obj && !stack.empty()) {
    auto top = stack.back().lock();
    stack.pop_back();
    if (top && !top->IsDestroyed()) obj = top.get();
  }
  if (!obj) obj = engine::Instantiate(itemTemplate->GetSceneObject(), list->GetSceneObject());
  obj->SetActive(true);
  return obj;
}

void ListPool::SaveItem(engine::SceneObject* item) {
  item->SetActive(false);
  stack.push_back(item->Weak());
}

}  // namespace MyFramework
