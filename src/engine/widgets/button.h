// A button: raises onClick when it is clicked while active and
// interactable.
#pragma once

#include <memory>

#include "engine/widgets/selectable.h"
#include "engine/widgets/ui_event.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  Button() = default;
  Button(const Button& o) : IEventSystemHandler(), Selectable(o), IPointerClickHandler(), onClick(o.onClick) {}

  UIEvent<> onClick;

  // Clicks the button as a pointer would.
  void Press();

  void OnPointerClick(PointerEventData& e) override;

  std::string TypeName() const override { return "Button"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Button>(*this); }
};

}  // namespace engine
