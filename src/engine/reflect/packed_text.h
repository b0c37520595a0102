// A text that can be missing, kept in its own 40 bytes when it is short (up
// to 38 characters) and on the heap only when it is longer. It takes the
// place of std::optional<std::string> in records kept by the million (the
// catalogue's packages), where one heap block per text cost more memory and
// time than the record itself. It reads like the optional text it replaces:
// has_value(), bool, *, ->, value(), value_or(), assignment from a text or
// std::nullopt, comparison with texts and optional texts; what * gives is a
// view of the characters that turns into a std::string where one is asked.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace engine::reflect {

// The characters of a present PackedText: a std::string_view that also
// converts to a std::string, joins with texts by + and gives c_str().
class TextView : public std::string_view {
 public:
  constexpr TextView() = default;
  constexpr TextView(const char* data, size_t size) : std::string_view(data, size) {}
  // NUL-terminated: a PackedText always keeps a NUL after its characters.
  const char* c_str() const { return data(); }
  operator std::string() const { return std::string(data(), size()); }
  std::string str() const { return std::string(data(), size()); }
};
std::string operator+(const TextView& a, std::string_view b);
std::string operator+(std::string_view a, const TextView& b);
std::string operator+(const TextView& a, const char* b);
std::string operator+(const char* a, const TextView& b);
std::string operator+(const TextView& a, const std::string& b);
std::string operator+(const std::string& a, const TextView& b);
std::string operator+(const TextView& a, const TextView& b);
std::string operator+(const TextView& a, char b);

class PackedText {
 public:
  static constexpr size_t kInline = 38;  // characters kept without a heap block

  PackedText() noexcept { tag_ = kMissing; }
  PackedText(std::nullopt_t) noexcept { tag_ = kMissing; }
  PackedText(std::string_view text) { Set(text); }
  PackedText(const std::string& text) { Set(text); }
  PackedText(const char* text) { Set(std::string_view(text)); }
  PackedText(const std::optional<std::string>& text) {
    if (text) Set(*text); else tag_ = kMissing;
  }
  PackedText(const PackedText& other) {
    if (other.has_value()) Set(other.View()); else tag_ = kMissing;
  }
  PackedText(PackedText&& other) noexcept { Steal(other); }
  ~PackedText() { Free(); }

  PackedText& operator=(const PackedText& other) {
    if (this != &other) {
      if (other.has_value()) Assign(other.View()); else reset();
    }
    return *this;
  }
  PackedText& operator=(PackedText&& other) noexcept {
    if (this != &other) {
      Free();
      Steal(other);
    }
    return *this;
  }
  PackedText& operator=(std::nullopt_t) noexcept { reset(); return *this; }
  PackedText& operator=(std::string_view text) { Assign(text); return *this; }
  PackedText& operator=(const std::string& text) { Assign(text); return *this; }
  PackedText& operator=(const char* text) { Assign(std::string_view(text)); return *this; }
  PackedText& operator=(const std::optional<std::string>& text) {
    if (text) Assign(*text); else reset();
    return *this;
  }

  bool has_value() const noexcept { return tag_ != kMissing; }
  explicit operator bool() const noexcept { return has_value(); }
  void reset() noexcept {
    Free();
    tag_ = kMissing;
  }
  // Makes the text present with these characters (as optional's emplace).
  TextView emplace(std::string_view text) {
    Assign(text);
    return View();
  }

  // The characters; as std::optional, * and -> do not check, value() throws
  // std::bad_optional_access when the text is missing.
  TextView operator*() const noexcept { return View(); }
  struct Arrow {
    TextView view;
    const TextView* operator->() const { return &view; }
  };
  Arrow operator->() const noexcept { return {View()}; }
  TextView value() const {
    if (!has_value()) throw std::bad_optional_access();
    return View();
  }
  std::string value_or(std::string_view otherwise) const {
    return has_value() ? std::string(View()) : std::string(otherwise);
  }
  operator std::optional<std::string>() const {
    if (!has_value()) return std::nullopt;
    return std::string(View());
  }

  friend bool operator==(const PackedText& a, const PackedText& b) noexcept {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || a.View() == b.View();
  }
  friend bool operator==(const PackedText& a, std::nullopt_t) noexcept { return !a.has_value(); }
  template <typename T>
    requires(std::convertible_to<const T&, std::string_view> && !std::same_as<T, PackedText>)
  friend bool operator==(const PackedText& a, const T& b) {
    return a.has_value() && a.View() == std::string_view(b);
  }
  friend bool operator==(const PackedText& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !b || a.View() == *b;
  }
  // Missing texts order before present ones, as std::optional orders.
  friend std::strong_ordering operator<=>(const PackedText& a, const PackedText& b) noexcept {
    if (a.has_value() != b.has_value()) return a.has_value() ? std::strong_ordering::greater
                                                             : std::strong_ordering::less;
    if (!a.has_value()) return std::strong_ordering::equal;
    return a.View() <=> b.View();
  }

 private:
  static constexpr uint8_t kMissing = 0xFF;
  static constexpr uint8_t kHeap = 0xFE;

  struct Heap {
    char* data;
    size_t size;
  };

  Heap HeapPart() const noexcept {
    Heap h;
    std::memcpy(&h, chars_, sizeof h);
    return h;
  }
  void SetHeapPart(Heap h) noexcept { std::memcpy(chars_, &h, sizeof h); }
  TextView View() const noexcept {
    if (tag_ == kHeap) {
      const Heap h = HeapPart();
      return {h.data, h.size};
    }
    return {chars_, tag_ == kMissing ? size_t{0} : size_t{tag_}};
  }
  void Set(std::string_view text);     // from an empty or missing state
  void Assign(std::string_view text);  // from any state; text may be our own
  void Free() noexcept {
    if (tag_ == kHeap) delete[] HeapPart().data;
  }
  // Takes the other's text and leaves it missing. All of the characters are
  // copied whatever the length: one copy of a fixed size is quicker than one
  // of the text's length, and a record's move is five of these.
  void Steal(PackedText& other) noexcept {
    // The bytes past a text's end are copied unset, which is harmless: they
    // are never read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    std::memcpy(chars_, other.chars_, sizeof chars_);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    tag_ = other.tag_;
    other.tag_ = kMissing;
  }

  // The characters and their NUL when kept here, else the heap block's
  // address and length in the first 16 bytes.
  alignas(8) char chars_[kInline + 1];
  uint8_t tag_;  // its length when kept here, or kHeap, or kMissing
};
static_assert(sizeof(PackedText) == 40);

std::ostream& operator<<(std::ostream& out, const TextView& text);
std::ostream& operator<<(std::ostream& out, const PackedText& text);

}  // namespace engine::reflect
