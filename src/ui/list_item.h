// The component on the root of every list item. It reports what happens to
// the item (filled in, clicked, hovered, a button inside clicked) through its
// five events, which the list forwards with the item's index (BaseList::
// ResetItemEvent).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/widgets/button.h"
#include "engine/widgets/event_handlers.h"
#include "engine/widgets/ui_behaviour.h"
#include "ui/list_events.h"

namespace MyFramework {

class ListItem : public engine::UIBehaviour,
                 public engine::IPointerClickHandler,
                 public engine::IPointerEnterHandler,
                 public engine::IPointerExitHandler {
 public:
  ListItem() = default;
  ListItem(const ListItem& other) : engine::UIBehaviour(other) {}

  MyFramework::Init onInit;
  MyFramework::BtnClick onClick;
  MyFramework::Select onSelect;
  MyFramework::Hover onHover;
  MyFramework::DisHover onDisHover;
  // Every button in the item, inactive ones included, the item's own first;
  // collected once, when the item is created.
  std::vector<engine::Button*> btns;

  void Awake() override;

  // Wires every button's click to onClick, then raises onInit.
  void Init();
  // Raises onInit again under the current binding.
  void Refresh();
  // Removes every run-time handler from the five events and from the click
  // events of the buttons.
  void Clear();

  void OnPointerClick(engine::PointerEventData& eventData) override;
  void OnPointerEnter(engine::PointerEventData& eventData) override;
  void OnPointerExit(engine::PointerEventData& eventData) override;

  std::string TypeName() const override { return "ListItem"; }
  std::shared_ptr<engine::Component> Clone() const override { return std::make_shared<ListItem>(*this); }
};

}  // namespace MyFramework

#include "engine/reflect/reflect.h"
namespace MyFramework {
SKYLOFT_REFLECT_BEGIN(ListItem, "MyFramework.ListItem")
SKYLOFT_REFLECT_END()
}  // namespace MyFramework
