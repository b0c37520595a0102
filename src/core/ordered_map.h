// A map that keeps its keys in the order they were first added, as the
// platform's dictionaries enumerate: the catalogue's records in text order,
// stored dictionaries in stored order. Assigning to a present key keeps its
// place. Lookups go through a hash index of open addressing (one vector of
// places, no node per key); erasing is linear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace MyFramework {

template <typename K, typename V>
class OrderedMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> pairs) {
    for (const auto& p : pairs) emplace(p.first, p.second);
  }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  void clear() {
    items_.clear();
    slots_.clear();
  }
  void reserve(size_t n) {
    items_.reserve(n);
    if (SlotsFor(n) > slots_.size()) Rehash(SlotsFor(n));
  }

  // Empties the map, handing over its pairs in order.
  std::vector<value_type> TakeItems() {
    std::vector<value_type> items = std::move(items_);
    clear();
    return items;
  }

  iterator find(const K& key) {
    const size_t slot = Slot(key);
    return slots_.empty() || slots_[slot] == kEmpty ? end() : begin() + slots_[slot];
  }
  const_iterator find(const K& key) const {
    const size_t slot = Slot(key);
    return slots_.empty() || slots_[slot] == kEmpty ? end() : begin() + slots_[slot];
  }
  bool contains(const K& key) const { return find(key) != end(); }
  size_t count(const K& key) const { return contains(key) ? 1 : 0; }

  // Adds the pair unless the key is present (then nothing changes).
  template <typename KK, typename VV>
  std::pair<iterator, bool> emplace(KK&& key, VV&& value) {
    const size_t slot = SlotForAdding(key);
    if (slots_[slot] != kEmpty) return {begin() + slots_[slot], false};
    items_.emplace_back(std::forward<KK>(key), std::forward<VV>(value));
    slots_[slot] = static_cast<uint32_t>(items_.size() - 1);
    return {end() - 1, true};
  }
  std::pair<iterator, bool> try_emplace(const K& key, const V& value) { return emplace(key, value); }
  // Adds the key with a value made by default in its place, unless the key
  // is present (then nothing changes).
  std::pair<iterator, bool> try_emplace(K&& key) {
    const size_t slot = SlotForAdding(key);
    if (slots_[slot] != kEmpty) return {begin() + slots_[slot], false};
    items_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(key)), std::tuple<>());
    slots_[slot] = static_cast<uint32_t>(items_.size() - 1);
    return {end() - 1, true};
  }

  // Many keys at once, as a load adds them: AppendUnindexed adds the key
  // with a value made by default in its place, without looking it up or
  // indexing it; IndexAppended then indexes every pair in one pass (quicker
  // than one lookup per add, as the pass reaches the index in no particular
  // order and need not wait for each step). Between the two the map may only
  // be appended to. IndexAppended returns false, and empties the map, when a
  // key repeats.
  V& AppendUnindexed(K&& key) {
    return items_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(key)), std::tuple<>())
        .second;
  }
  bool IndexAppended() {
    slots_.assign(SlotsFor(items_.size()), kEmpty);
    for (size_t i = 0; i < items_.size(); ++i) {
      const size_t slot = Slot(items_[i].first);
      if (slots_[slot] != kEmpty) {
        clear();
        return false;
      }
      slots_[slot] = static_cast<uint32_t>(i);
    }
    return true;
  }
  // As above, told the keys of the pairs in order (keys[i] is the key of the
  // i-th pair): the pass then compares keys in that small array instead of
  // reaching into pairs all over a large vector.
  bool IndexAppended(const std::vector<K>& keys) {
    if (keys.size() != items_.size()) return IndexAppended();
    slots_.assign(SlotsFor(keys.size()), kEmpty);
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < keys.size(); ++i) {
      size_t slot = Spread(std::hash<K>{}(keys[i])) & mask;
      for (; slots_[slot] != kEmpty; slot = (slot + 1) & mask) {
        if (keys[slots_[slot]] == keys[i]) {
          clear();
          return false;
        }
      }
      slots_[slot] = static_cast<uint32_t>(i);
    }
    return true;
  }
  // Room for pairs to be appended unindexed, without an index made for them
  // (IndexAppended makes it); and the room given back once they are in.
  size_t capacity() const { return items_.capacity(); }
  void ReserveUnindexed(size_t n) { items_.reserve(n); }
  void ShrinkUnindexed() { items_.shrink_to_fit(); }

  V& operator[](const K& key) {
    auto it = find(key);
    if (it != end()) return it->second;
    return emplace(key, V{}).first->second;
  }
  V& at(const K& key) {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("OrderedMap::at: no such key");
    return it->second;
  }
  const V& at(const K& key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("OrderedMap::at: no such key");
    return it->second;
  }

  size_t erase(const K& key) {
    auto it = find(key);
    if (it == end()) return 0;
    items_.erase(it);
    Rehash(slots_.size());
    return 1;
  }

  bool operator==(const OrderedMap& other) const { return items_ == other.items_; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // At most half the slots in use; a power of two.
  static size_t SlotsFor(size_t n) {
    size_t slots = 16;
    while (slots < 2 * n) slots *= 2;
    return slots;
  }
  // Slot(key) with room in the index for one more key.
  size_t SlotForAdding(const K& key) {
    // The index is empty or a power of two of at least 16 slots, so this is
    // SlotsFor(size + 1) > slots_.size() without the search for the power.
    if (slots_.empty() || 2 * (items_.size() + 1) > slots_.size()) [[unlikely]]
      Rehash(SlotsFor(items_.size() + 1));
    return Slot(key);
  }
  // The slot that holds the key's place, or the empty slot where it would
  // go (linear probing). Needs at least one slot.
  size_t Slot(const K& key) const {
    if (slots_.empty()) return 0;
    const size_t mask = slots_.size() - 1;
    size_t slot = Spread(std::hash<K>{}(key)) & mask;
    while (slots_[slot] != kEmpty && !(items_[slots_[slot]].first == key)) slot = (slot + 1) & mask;
    return slot;
  }
  // Integer keys hash to themselves: mix the bits so that runs of keys do
  // not fill runs of slots.
  static size_t Spread(size_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
  }
  void Rehash(size_t slots) {
    slots_.assign(slots, kEmpty);
    for (size_t i = 0; i < items_.size(); ++i) slots_[Slot(items_[i].first)] = static_cast<uint32_t>(i);
  }

  std::vector<value_type> items_;
  std::vector<uint32_t> slots_;
};

}  // namespace MyFramework
