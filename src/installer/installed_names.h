// The package names installed on the device, as a load asks for each record
// of a catalogue whether its package is installed. One flat table of name
// hashes answers most questions by itself (a name that is not installed
// rarely shares a full hash with one that is); the names themselves lie in
// one buffer and are compared only where the hashes agree. The whole of it
// for tens of thousands of names fits the second-level cache, where a set of
// strings costs a bucket, a node and the node's text per question.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace skyloft {

class InstalledNames {
 public:
  template <typename Names>
  explicit InstalledNames(const Names& names) {
    size_t slots = 16;
    while (slots < 2 * names.size()) slots *= 2;
    mask_ = slots - 1;
    hashes_.assign(slots, kEmpty);
    places_.resize(slots);
    size_t bytes = 0;
    for (const auto& name : names) bytes += name.size();
    if (bytes > UINT32_MAX) throw std::length_error("the installed package names exceed 4 GB");
    text_.reserve(bytes);
    for (const auto& name : names) Add(name);
  }

  bool Contains(std::string_view name) const { return Contains(name, HashOf(name)); }

  // Asks for each of `count` names at once: out[i] tells whether nameOf(i)
  // (a const std::string*, null for a name never installed) is installed.
  // The questions overlap: the text of a name some places ahead is fetched
  // into the cache, the slot of a nearer one too, so that names lying far
  // apart in memory (records in id order) do not each wait for memory.
  template <typename NameOf>
  void AskAll(size_t count, NameOf nameOf, std::vector<uint8_t>& out) const {
    constexpr size_t kAhead = 8;  // a power of two
    struct Asked {
      const std::string* name = nullptr;
      uint64_t hash = 0;
    };
    Asked ring[kAhead];
    out.assign(count, 0);
    for (size_t i = 0; i < count + kAhead; ++i) {
      if (i + kAhead < count) {
        if (const std::string* later = nameOf(i + kAhead)) __builtin_prefetch(later->data());
      }
      // The question asked kAhead places back is answered first: its place
      // in the ring is the one the question of this place takes.
      Asked& asked = ring[i % kAhead];
      if (i >= kAhead) out[i - kAhead] = asked.name && Contains(*asked.name, asked.hash);
      if (i < count) {
        asked.name = nameOf(i);
        if (asked.name) {
          asked.hash = HashOf(*asked.name);
          __builtin_prefetch(&hashes_[asked.hash & mask_]);
        }
      }
    }
  }

 private:
  // No name hashes to kEmpty: HashOf moves it aside.
  static constexpr uint64_t kEmpty = 0;

  struct Place {
    uint32_t offset = 0;
    uint32_t size = 0;
  };

  bool Contains(std::string_view name, uint64_t hash) const {
    for (size_t slot = hash & mask_; hashes_[slot] != kEmpty; slot = (slot + 1) & mask_) {
      if (hashes_[slot] == hash && NameAt(slot) == name) return true;
    }
    return false;
  }
  static uint64_t HashOf(std::string_view name) {
    const uint64_t hash = std::hash<std::string_view>{}(name);
    return hash == kEmpty ? 1 : hash;
  }
  std::string_view NameAt(size_t slot) const { return {text_.data() + places_[slot].offset, places_[slot].size}; }

  void Add(std::string_view name) {
    const uint64_t hash = HashOf(name);
    size_t slot = hash & mask_;
    for (; hashes_[slot] != kEmpty; slot = (slot + 1) & mask_) {
      if (hashes_[slot] == hash && NameAt(slot) == name) return;
    }
    hashes_[slot] = hash;
    places_[slot] = {static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(name.size())};
    text_.append(name);
  }

  size_t mask_ = 0;
  std::vector<uint64_t> hashes_;
  std::vector<Place> places_;
  std::string text_;
};

}  // namespace skyloft
