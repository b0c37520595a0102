// Events of the widgets (a button's click, a toggle's or slider's new value).
// A multicast event of the framework's kind: handlers run in the order they
// were added and compare equal by target and function. Handlers added at run
// time are never copied with the widget: a copy starts with none.
#pragma once

#include "engine/events/multicast_event.h"

namespace engine {

template <typename... Args>
class UIEvent : public MulticastEvent<Args...> {
 public:
  using Base = MulticastEvent<Args...>;
  using typename Base::Handler;

  UIEvent() = default;
  UIEvent(const UIEvent&) : Base() {}
  UIEvent& operator=(const UIEvent&) { return *this; }
  // A move is no copy of a widget: the handlers go with it (an entry of an
  // event trigger moved inside its list keeps them).
  UIEvent(UIEvent&& o) noexcept : Base(std::move(o)) {}
  UIEvent& operator=(UIEvent&& o) noexcept {
    Base::operator=(std::move(o));
    return *this;
  }

  void AddListener(Handler h) { this->Add(std::move(h)); }
  void RemoveListener(const Handler& h) { this->Remove(h); }
  void RemoveAllListeners() { this->Clear(); }
};

}  // namespace engine
