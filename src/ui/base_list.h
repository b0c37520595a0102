// The common base of the lists: a list owns an item template (a scene object
// inside it), makes items from it, binds each to an index and reports what
// happens to an item through five events carrying the item's scene object
// and its index. The panel base wires those events to its hooks by the
// list's object name.
#pragma once

#include <memory>

#include "engine/assets/template_references.h"
#include "engine/scene/rect_transform.h"
#include "engine/widgets/ui_behaviour.h"
#include "ui/list_events.h"

namespace MyFramework {

class BaseList : public engine::UIBehaviour {
 public:
  BaseList() = default;

  // Set in the list's template, or found on first use as the direct child
  // named "Item" (which is then deactivated).
  engine::RectTransform* itemTemplate = nullptr;

  InitItem onInitItem;
  ItemButtonClick onItemBtnClick;
  SelectItem onSelectItem;
  HoverItem onHoverItem;
  DisHoverItem onDisHoverItem;

  int Count = 0;

  engine::RectTransform* ItemTemplate();
  virtual void SetItemCount(int count) = 0;

 protected:
  BaseList(const BaseList& other) : engine::UIBehaviour(other), itemTemplate(other.itemTemplate), Count(0) {}
  void RemapReferences(const engine::CloneMap& map) override;
  // Binds `itemObj` to `index`: clears the item's handlers, forwards its five
  // events with the item and the index, and fills it in at once (Init).
  void ResetItemEvent(engine::SceneObject* itemObj, int index);
};

}  // namespace MyFramework
