#include "engine/reflect/packed_text.h"

#include <cstring>
#include <ostream>

namespace engine::reflect {

void PackedText::Set(std::string_view text) {
  if (text.size() <= kInline) {
    std::memcpy(chars_, text.data(), text.size());
    chars_[text.size()] = '\0';
    tag_ = static_cast<uint8_t>(text.size());
  } else {
    char* data = new char[text.size() + 1];
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = '\0';
    SetHeapPart({data, text.size()});
    tag_ = kHeap;
  }
}

void PackedText::Assign(std::string_view text) {
  if (tag_ == kHeap) {
    // The text may be a part of this one's own heap block: copy it first.
    PackedText copy;
    copy.Set(text);
    Free();
    Steal(copy);
    return;
  }
  // Kept here (or missing): memmove covers a text that is a part of our own
  // characters.
  if (text.size() <= kInline) {
    std::memmove(chars_, text.data(), text.size());
    chars_[text.size()] = '\0';
    tag_ = static_cast<uint8_t>(text.size());
  } else {
    Set(text);
  }
}

std::string operator+(const TextView& a, std::string_view b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a).append(b);
  return out;
}
std::string operator+(std::string_view a, const TextView& b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a).append(b);
  return out;
}
std::string operator+(const TextView& a, const char* b) { return a + std::string_view(b); }
std::string operator+(const char* a, const TextView& b) { return std::string_view(a) + b; }
std::string operator+(const TextView& a, const std::string& b) { return a + std::string_view(b); }
std::string operator+(const std::string& a, const TextView& b) { return std::string_view(a) + b; }
std::string operator+(const TextView& a, const TextView& b) { return a + std::string_view(b); }
std::string operator+(const TextView& a, char b) { return a + std::string_view(&b, 1); }

std::ostream& operator<<(std::ostream& out, const TextView& text) {
  return out << static_cast<std::string_view>(text);
}
std::ostream& operator<<(std::ostream& out, const PackedText& text) {
  if (!text.has_value()) return out << "(missing)";
  return out << '"' << *text << '"';
}

}  // namespace engine::reflect
