// A callable that can be compared, the way the framework's events need:
// a handler is a target and a function, and two handlers are equal when both
// match. std::function cannot be compared, so events hold these instead.
//
//   Delegate<void(bool)>::Bind<&Panel::OnFinished>(panel)  // member function
//   Delegate<void(bool)>::Of<&OnFinished>()                // free function
//   Delegate<void(bool)>([](bool m) { ... })               // a closure: equal only to
//                                                           // copies of this delegate
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace engine {

template <typename Sig>
class Delegate;

template <typename R, typename... Args>
class Delegate<R(Args...)> {
 public:
  Delegate() = default;
  Delegate(std::nullptr_t) {}

  // Wraps a closure. Each wrapping is a handler of its own; copies of the
  // delegate are equal to it.
  template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, Delegate> && std::is_invocable_r_v<R, F&, Args...> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t>)
  Delegate(F&& f) {
    auto holder = std::make_shared<std::function<R(Args...)>>(std::forward<F>(f));
    target_ = holder.get();
    owner_ = holder;
    thunk_ = &CallClosure;
  }

  // A member function on a target object.
  template <auto Method, typename T>
  static Delegate Bind(T* target) {
    Delegate d;
    d.target_ = const_cast<void*>(static_cast<const void*>(target));
    d.thunk_ = &CallMember<Method, T>;
    return d;
  }

  // A free or static function.
  template <auto Function>
  static Delegate Of() {
    Delegate d;
    d.thunk_ = &CallFree<Function>;
    return d;
  }

  explicit operator bool() const { return thunk_ != nullptr; }

  R operator()(Args... args) const { return thunk_(target_, std::forward<Args>(args)...); }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.thunk_ == b.thunk_ && a.target_ == b.target_;
  }
  friend bool operator==(const Delegate& a, std::nullptr_t) { return !a.thunk_; }

  const void* Target() const { return target_; }

 private:
  using Thunk = R (*)(void*, Args&&...);

  static R CallClosure(void* target, Args&&... args) {
    return (*static_cast<std::function<R(Args...)>*>(target))(std::forward<Args>(args)...);
  }
  template <auto Method, typename T>
  static R CallMember(void* target, Args&&... args) {
    return (static_cast<T*>(target)->*Method)(std::forward<Args>(args)...);
  }
  template <auto Function>
  static R CallFree(void*, Args&&... args) {
    return Function(std::forward<Args>(args)...);
  }

  void* target_ = nullptr;
  Thunk thunk_ = nullptr;
  std::shared_ptr<void> owner_;
};

}  // namespace engine
