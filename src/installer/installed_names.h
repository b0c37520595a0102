// The package names installed on the device: the set a load keeps
// (InstallMgr::localScenes) and asks for each record of a catalogue whether
// its package is installed. One flat table of name hashes answers most
// questions by itself (a name that is not installed rarely shares a full
// hash with one that is); the names themselves lie in one buffer and are
// compared only where the hashes agree. A set of strings costs a bucket, a
// node and the node's text per name, made and freed at every load; this
// costs two words per slot and the text, and tens of thousands of names fit
// the second-level cache.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace skyloft {

class InstalledNames {
 public:
  InstalledNames() { Clear(); }
  template <typename Names>
  explicit InstalledNames(const Names& names) {
    size_t bytes = 0;
    for (const auto& name : names) bytes += name.size();
    Clear(names.size(), bytes);
    AddAll(names, [](std::string_view) { return true; });
  }

  // Empties the set, with room made for `count` names of `bytes` in all.
  void Clear(size_t count = 0, size_t bytes = 0) {
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    mask_ = slots - 1;
    size_ = 0;
    slots_.assign(slots, Slot{});
    text_.clear();
    text_.reserve(bytes);
  }

  // Adds the name unless the set has it; returns whether it was added.
  bool Add(std::string_view name) { return Add(name, HashOf(name)); }

  // Adds each of `names` (a range of texts) that keep(name) accepts, as Add
  // one by one would. The slot of a name some places ahead is fetched into
  // the cache meanwhile: names in a large table do not each wait for memory.
  template <typename Names, typename Keep>
  void AddAll(const Names& names, Keep keep) {
    constexpr size_t kAhead = 8;  // a power of two
    struct Pending {
      std::string_view name;
      uint64_t hash = kEmpty;  // kEmpty: not kept
    };
    Pending ring[kAhead];
    size_t i = 0;
    for (const auto& each : names) {
      Pending& pending = ring[i % kAhead];
      // The name of kAhead places back is added first: its place in the
      // ring is the one the name of this place takes.
      if (i++ >= kAhead && pending.hash != kEmpty) Add(pending.name, pending.hash);
      pending.name = each;
      pending.hash = keep(pending.name) ? HashOf(pending.name) : kEmpty;
      if (pending.hash != kEmpty) __builtin_prefetch(&slots_[pending.hash & mask_]);
    }
    // The last ones, in the order they came.
    for (size_t at = i < kAhead ? 0 : i - kAhead; at < i; ++at) {
      const Pending& pending = ring[at % kAhead];
      if (pending.hash != kEmpty) Add(pending.name, pending.hash);
    }
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The place of the name in the table, or npos: the same name always has
  // the same place until the set changes.
  size_t Find(std::string_view name) const {
    const uint64_t hash = HashOf(name);
    for (size_t slot = hash & mask_; slots_[slot].hash != kEmpty; slot = (slot + 1) & mask_) {
      if (slots_[slot].hash == hash && NameAt(slot) == name) return slot;
    }
    return npos;
  }
  static constexpr size_t npos = SIZE_MAX;

  // The names in ascending order.
  std::vector<std::string> Sorted() const {
    std::vector<std::string> out;
    out.reserve(size_);
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
      if (slots_[slot].hash != kEmpty) out.emplace_back(NameAt(slot));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  bool Contains(std::string_view name) const { return Contains(name, HashOf(name)); }

  // Asks for each of `count` names at once: out[i] tells whether nameOf(i)
  // (a std::optional<std::string_view>, none for a record that names no
  // package) is installed.
  // The questions overlap, each in three steps kStep places apart, so that
  // what a step reads has been fetched into the cache by the one before:
  // the name is hashed and its slot fetched; the slot is read and the text
  // of the name it holds fetched; the names are compared. Names in an order
  // unrelated to the set's (records in id order) then do not each wait for
  // memory twice.
  template <typename NameOf>
  void AskAll(size_t count, NameOf nameOf, std::vector<uint8_t>& out) const {
    out.assign(count, 0);
    AskRange(0, count, nameOf, out.data());
  }
  // As AskAll for the places [first, last) alone, answered in out[first,
  // last): calls for ranges apart from each other may run at once on
  // several threads (the set is only read).
  template <typename NameOf>
  void AskRange(size_t first, size_t last, NameOf nameOf, uint8_t* out) const {
    constexpr size_t kStep = 8;
    constexpr size_t kRing = 2 * kStep;  // a power of two
    struct Asked {
      std::optional<std::string_view> name;
      uint64_t hash = 0;
    };
    Asked ring[kRing];
    const size_t count = last - first;
    // i counts the places from `first`.
    for (size_t i = 0; i < count + 2 * kStep; ++i) {
      // The question of two steps back is answered first: its place in the
      // ring is the one the question of this place takes.
      if (i >= 2 * kStep) {
        const Asked& asked = ring[i % kRing];
        out[first + i - 2 * kStep] = asked.name && Contains(*asked.name, asked.hash);
      }
      if (i >= kStep && i - kStep < count) {
        const Asked& asked = ring[(i - kStep) % kRing];
        if (asked.name) {
          const Slot& slot = slots_[asked.hash & mask_];
          if (slot.hash == asked.hash) __builtin_prefetch(text_.data() + slot.offset);
        }
      }
      if (i < count) {
        if (i + kStep < count) {
          if (const std::optional<std::string_view> later = nameOf(first + i + kStep)) {
            __builtin_prefetch(later->data());
          }
        }
        Asked& asked = ring[i % kRing];
        asked.name = nameOf(first + i);
        if (asked.name) {
          asked.hash = HashOf(*asked.name);
          __builtin_prefetch(&slots_[asked.hash & mask_]);
        }
      }
    }
  }

 private:
  // No name hashes to kEmpty: HashOf moves it aside.
  static constexpr uint64_t kEmpty = 0;

  bool Add(std::string_view name, uint64_t hash) {
    if (text_.size() + name.size() > UINT32_MAX) throw std::length_error("the installed package names exceed 4 GB");
    size_t slot = hash & mask_;
    for (; slots_[slot].hash != kEmpty; slot = (slot + 1) & mask_) {
      if (slots_[slot].hash == hash && NameAt(slot) == name) return false;
    }
    slots_[slot] = {hash, static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(name.size())};
    text_.append(name);
    if (2 * ++size_ > slots_.size()) Grow();
    return true;
  }

  // A name's hash and where its text lies, side by side: a question costs
  // one fetch from memory for the slot, one for the text.
  struct Slot {
    uint64_t hash = kEmpty;
    uint32_t offset = 0;
    uint32_t size = 0;
  };

  bool Contains(std::string_view name, uint64_t hash) const {
    for (size_t slot = hash & mask_; slots_[slot].hash != kEmpty; slot = (slot + 1) & mask_) {
      if (slots_[slot].hash == hash && NameAt(slot) == name) return true;
    }
    return false;
  }
  static uint64_t HashOf(std::string_view name) {
    const uint64_t hash = std::hash<std::string_view>{}(name);
    return hash == kEmpty ? 1 : hash;
  }
  std::string_view NameAt(size_t slot) const { return {text_.data() + slots_[slot].offset, slots_[slot].size}; }

  // Twice the slots, the names where they are in the text.
  void Grow() {
    std::vector<Slot> slots(slots_.size() * 2);
    const size_t mask = slots.size() - 1;
    for (const Slot& from : slots_) {
      if (from.hash == kEmpty) continue;
      size_t to = from.hash & mask;
      while (slots[to].hash != kEmpty) to = (to + 1) & mask;
      slots[to] = from;
    }
    slots_ = std::move(slots);
    mask_ = mask;
  }

  size_t mask_ = 0;
  size_t size_ = 0;
  std::vector<Slot> slots_;
  std::string text_;
};

}  // namespace skyloft
