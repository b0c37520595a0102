#include "engine/widgets/event_trigger.h"

namespace engine {

void EventTrigger::AddEntry(EventTriggerType type, UIEvent<PointerEventData&>::Handler handler) {
  Entry entry;
  entry.eventID = type;
  entry.callback.AddListener(std::move(handler));
  triggers.push_back(std::move(entry));
}

void EventTrigger::Raise(EventTriggerType type, PointerEventData& e) {
  // Handlers may add entries; walk the entries as they are now.
  size_t n = triggers.size();
  for (size_t i = 0; i < n && i < triggers.size(); ++i) {
    if (triggers[i].eventID != type) continue;
    triggers[i].callback.Invoke(e);
  }
}

}  // namespace engine
