// Handlers for pointer and selection events attached to any control without
// a component of its own: a list of entries, each an event kind and the
// handlers it calls. Several entries may name the same kind; all run, in
// order.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/component.h"
#include "engine/widgets/event_handlers.h"
#include "engine/widgets/ui_event.h"

namespace engine {

// The numbers are written out, so moving a name within the list does not change its value. A key
// press sent through EventSystem::Submit arrives as PointerClick, because that method calls the
// click handler.
enum class EventTriggerType {
  PointerEnter = 0, PointerExit = 1, PointerDown = 2, PointerUp = 3, PointerClick = 4,
  Drag = 5, Drop = 6, Scroll = 7, UpdateSelected = 8, Select = 9, Deselect = 10, Move = 11,
  InitializePotentialDrag = 12, BeginDrag = 13, EndDrag = 14, Submit = 15, Cancel = 16,
};

// Implementing these interfaces makes FindEventHandler stop at this object for all their event
// kinds, whatever entries it holds. A trigger with nothing but a PointerEnter entry, placed inside
// a scroll view, therefore also receives the wheel and drag events that would otherwise climb to
// the scroll view.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IScrollHandler,
                     public ISelectHandler,
                     public IDeselectHandler {
 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    UIEvent<PointerEventData&> callback;
  };

  EventTrigger() = default;
  // The virtual base is shared by all the handler interfaces, so this class, as the most derived
  // one, names its constructor itself. The entry list is copied, so an entry added to the copy
  // later does not show up in the original.
  EventTrigger(const EventTrigger& o) : IEventSystemHandler(), Component(o), triggers(o.triggers) {}

  // Open to direct changes as well as AddEntry; an entry's place in the list decides when its
  // handlers run among those of the same kind.
  std::vector<Entry> triggers;

  // Appends an entry for `type` that calls `handler`.
  void AddEntry(EventTriggerType type, UIEvent<PointerEventData&>::Handler handler);

  void OnPointerEnter(PointerEventData& e) override { Raise(EventTriggerType::PointerEnter, e); }
  void OnPointerExit(PointerEventData& e) override { Raise(EventTriggerType::PointerExit, e); }
  void OnPointerDown(PointerEventData& e) override { Raise(EventTriggerType::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Raise(EventTriggerType::PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Raise(EventTriggerType::PointerClick, e); }
  void OnInitializePotentialDrag(PointerEventData& e) override { Raise(EventTriggerType::InitializePotentialDrag, e); }
  void OnBeginDrag(PointerEventData& e) override { Raise(EventTriggerType::BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Raise(EventTriggerType::Drag, e); }
  void OnEndDrag(PointerEventData& e) override { Raise(EventTriggerType::EndDrag, e); }
  void OnScroll(PointerEventData& e) override { Raise(EventTriggerType::Scroll, e); }
  void OnSelect(PointerEventData& e) override { Raise(EventTriggerType::Select, e); }
  void OnDeselect(PointerEventData& e) override { Raise(EventTriggerType::Deselect, e); }

  std::string TypeName() const override { return "EventTrigger"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<EventTrigger>(*this); }

 private:
  // Invokes the entries whose `eventID` equals `type`, and does nothing when none match. An entry
  // appended by a handler waits for the next event.
  void Raise(EventTriggerType type, PointerEventData& e);
};

}  // namespace engine
