// Small builders of UI trees for the tests: rectangles with anchors and
// sizes, and list item templates with buttons.
#pragma once

#include <string>

#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/button.h"
#include "engine/widgets/image.h"
#include "ui/list_item.h"

namespace uitest {

// An object with a rectangle of `size`, anchored and pivoted at its parent's
// upper-left corner.
inline engine::SceneObject* Rect(const std::string& name, engine::SceneObject* parent, engine::Vector2 size) {
  auto* obj = engine::SceneObject::Create(name, parent);
  auto* rt = obj->AddComponent<engine::RectTransform>();
  rt->anchorMin = {0, 1};
  rt->anchorMax = {0, 1};
  rt->pivot = {0, 1};
  rt->sizeDelta = size;
  return obj;
}

// An item template "Item" (size w x h) with a ListItem and, under it, an
// image and a button per name in `buttons`.
inline engine::SceneObject* ItemTemplate(engine::SceneObject* list, engine::Vector2 size,
                                         std::initializer_list<const char*> buttons = {}) {
  auto* item = Rect("Item", list, size);
  item->AddComponent<engine::Image>();
  item->AddComponent<MyFramework::ListItem>();
  for (const char* b : buttons) {
    auto* btn = Rect(b, item, {64, 64});
    btn->AddComponent<engine::Image>();
    btn->AddComponent<engine::Button>();
  }
  return item;
}

}  // namespace uitest
