// The application-wide event bus: listeners subscribe to an event by name,
// and anyone raises it by name with one typed argument. A name is bound to
// the argument type of its first subscription until ClearEvents.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/delegate.h"
#include "core/single_base.h"
#include "core/type_name.h"

namespace MyFramework {

// A listener: a target and a function taking one argument.
template <typename T>
using EventHandler = Delegate<void(T)>;

// Lets one map hold the entries of events with different argument types.
class IEventInfo {
 public:
  virtual ~IEventInfo() = default;
  virtual const std::type_info& ArgumentType() const = 0;
};

template <typename T>
class EventInfo : public IEventInfo {
 public:
  // The list is never changed in place: adding and removing build a new one,
  // and a raising walks the list it started with.
  void AddEnvent(EventHandler<T> h) {
    auto next = handler ? std::make_shared<List>(*handler) : std::make_shared<List>();
    next->push_back(std::move(h));
    handler = std::move(next);
  }
  void RemoveEvent(const EventHandler<T>& h) {
    if (!handler) return;
    for (size_t i = handler->size(); i-- > 0;) {
      if ((*handler)[i] == h) {
        auto next = std::make_shared<List>(*handler);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        handler = std::move(next);
        return;
      }
    }
  }
  void Invoke(const T& parameter) const {
    auto snapshot = handler;
    if (!snapshot || snapshot->empty()) return;
    // A null listener may be added and removed, but is never called.
    for (const auto& h : *snapshot) {
      if (h) h(parameter);
    }
  }
  const std::type_info& ArgumentType() const override { return typeid(T); }

  using List = std::vector<EventHandler<T>>;
  std::shared_ptr<const List> handler;  // none until the first listener
};

class EventCenter : public SingleBase<EventCenter> {
 public:
  using EventName = std::optional<std::string>;

  template <typename T>
  void AddEventListener(const EventName& eventID, EventHandler<T> handler) {
    const std::string& name = Require(eventID);
    auto it = eventDic.find(name);
    if (it == eventDic.end()) it = eventDic.emplace(name, std::make_unique<EventInfo<T>>()).first;
    As<T>(name, *it->second).AddEnvent(std::move(handler));
  }

  template <typename T>
  void RemoveEventListener(const EventName& eventID, const EventHandler<T>& handler) {
    const std::string& name = Require(eventID);
    auto it = eventDic.find(name);
    if (it == eventDic.end()) return;
    As<T>(name, *it->second).RemoveEvent(handler);
  }

  template <typename T>
  void InvokeEvent(const EventName& eventID, const T& parameter) {
    const std::string& name = Require(eventID);
    auto it = eventDic.find(name);
    if (it == eventDic.end()) return;
    As<T>(name, *it->second).Invoke(parameter);
  }

  void ClearEvents() { eventDic.clear(); }

  std::map<std::string, std::unique_ptr<IEventInfo>> eventDic;

 private:
  friend class SingleBase<EventCenter>;
  EventCenter() = default;

  static const std::string& Require(const EventName& eventID) {
    if (!eventID) throw std::invalid_argument("event name is missing");
    return *eventID;
  }

  template <typename T>
  static EventInfo<T>& As(const std::string& name, IEventInfo& info) {
    auto* typed = dynamic_cast<EventInfo<T>*>(&info);
    if (!typed) {
      throw std::invalid_argument("event \"" + name + "\" takes " + SimpleTypeName(info.ArgumentType()) +
                                  ", not " + SimpleTypeName<T>());
    }
    return *typed;
  }
};

}  // namespace MyFramework
