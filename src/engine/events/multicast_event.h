// An ordered list of handlers of one signature. Handlers run in the order in
// which they were added; one added twice runs twice; Remove takes out the most
// recently added equal handler. Adding and removing build a new list, and a
// raising walks the list as it was when the raising began, so handlers that
// add or remove handlers take effect from the next raising.
#pragma once

#include <memory>
#include <vector>

#include "engine/events/delegate.h"

namespace engine {

template <typename... Args>
class MulticastEvent {
 public:
  using Handler = Delegate<void(Args...)>;

  void Add(Handler h) {
    auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
    next->push_back(std::move(h));
    list_ = std::move(next);
  }

  void Remove(const Handler& h) {
    if (!list_) return;
    for (size_t i = list_->size(); i-- > 0;) {
      if ((*list_)[i] == h) {
        auto next = std::make_shared<List>(*list_);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = std::move(next);
        return;
      }
    }
  }

  MulticastEvent& operator+=(Handler h) {
    Add(std::move(h));
    return *this;
  }
  MulticastEvent& operator-=(const Handler& h) {
    Remove(h);
    return *this;
  }

  // Calls every handler of the list as it stands now. An exception from a
  // handler stops the raising and reaches the caller.
  void Invoke(Args... args) const {
    auto snapshot = list_;
    if (!snapshot) return;
    for (const auto& h : *snapshot) {
      if (h) h(args...);
    }
  }
  void operator()(Args... args) const { Invoke(args...); }

  size_t Count() const { return list_ ? list_->size() : 0; }
  bool Empty() const { return Count() == 0; }
  void Clear() { list_.reset(); }

 private:
  using List = std::vector<Handler>;
  std::shared_ptr<const List> list_;
};

}  // namespace engine
