// Changes to what the scene draws or hits. Everything whose settings decide
// pixels or pointer hits (components, sprites, fonts) is a ChangeCounted
// owner: each change of such a setting stamps its owner with the next value
// of one scene-wide change count. Whatever keeps results of reading the
// scene (the draw list, the hit under a resting pointer) keeps the stamps it
// read and compares them: an unchanged scene count means nothing at all
// changed, and an owner with the stamp it had is as it was.
//
// Settings that callers assign as fields are Noted<T>: a value that notes
// the change on its owner when a different value is assigned. Settings
// behind setters note their change in the setter.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace engine {

class ChangeCounted {
 public:
  // The scene-wide count of changes so far.
  static uint64_t SceneChanges() { return sceneChanges_.load(std::memory_order_relaxed); }
  // A change that belongs to no one owner (the shape of the tree).
  static void NoteSceneChange() { sceneChanges_.fetch_add(1, std::memory_order_relaxed); }

  // The scene count at this owner's last change (or its making): two reads
  // with the same stamp saw the same settings. Stamps are never reused, so
  // an owner made where a destroyed one lived has a stamp of its own.
  uint64_t ChangeStamp() const { return stamp_; }
  void NoteChange() { stamp_ = sceneChanges_.fetch_add(1, std::memory_order_relaxed) + 1; }

 protected:
  ChangeCounted() { NoteChange(); }
  // A copy is a new owner with a stamp of its own.
  ChangeCounted(const ChangeCounted&) : ChangeCounted() {}
  ChangeCounted& operator=(const ChangeCounted&) {
    NoteChange();
    return *this;
  }
  ~ChangeCounted() = default;

 private:
  // Atomic because sprites and fonts may be made on loading threads; the
  // scene itself changes on the main thread only.
  static inline std::atomic<uint64_t> sceneChanges_{0};
  uint64_t stamp_ = 0;
};

namespace detail {
template <typename T>
concept PointerLike = std::is_pointer_v<T> || requires(const T& t) {
  t.operator->();
  t.get();
};
}  // namespace detail

// A setting of an owner: reads as its value; assigning a different value
// notes a change on the owner. Declared in the owner with the owner's
// `this`:  Noted<float> alpha{this, 1};
//
// A Noted is copied only as part of a copy of its owner (a component's
// clone, a copied sprite): the copy belongs to the new owner, which lies as
// far from it as the original owner lies from the original. The copy
// constructor is explicit so that `auto v = widget->setting;` does not
// compile (it would make a copy with no owner); write the value's type.
template <typename T>
class Noted {
 public:
  using value_type = T;
  explicit Noted(ChangeCounted* owner) : value_(), owner_(owner) {}
  Noted(ChangeCounted* owner, T value) : value_(std::move(value)), owner_(owner) {}
  explicit Noted(const Noted& o)
      : value_(o.value_),
        owner_(reinterpret_cast<ChangeCounted*>(reinterpret_cast<char*>(this) +
                                                 (reinterpret_cast<const char*>(o.owner_) -
                                                  reinterpret_cast<const char*>(&o)))) {}

  Noted& operator=(const Noted& o) { return *this = o.value_; }
  Noted& operator=(T value) {
    if (!(value_ == value)) {
      value_ = std::move(value);
      owner_->NoteChange();
    }
    return *this;
  }
  template <typename U>
  Noted& operator+=(const U& d) {
    T v = value_;
    v += d;
    return *this = std::move(v);
  }
  template <typename U>
  Noted& operator-=(const U& d) {
    T v = value_;
    v -= d;
    return *this = std::move(v);
  }

  const T& Get() const { return value_; }
  operator const T&() const { return value_; }

  // Members of the value (or, for pointers, of what it points to).
  auto operator->() const {
    if constexpr (detail::PointerLike<T>) {
      if constexpr (std::is_pointer_v<T>) {
        return value_;
      } else {
        return value_.get();
      }
    } else {
      return &value_;
    }
  }
  decltype(auto) operator*() const
    requires detail::PointerLike<T>
  {
    return *value_;
  }
  explicit operator bool() const
    requires detail::PointerLike<T>
  {
    return static_cast<bool>(value_);
  }

  friend bool operator==(const Noted& a, const T& b) { return a.value_ == b; }

 private:
  T value_;
  ChangeCounted* owner_;
};

}  // namespace engine
