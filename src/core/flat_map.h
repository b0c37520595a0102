// A map kept as one vector of pairs sorted by key: the lookups and the walk
// in key order of std::map without a node per entry, so a map of a million
// records is one block of memory walked front to back. Inserting or erasing
// one key moves the entries after it; a whole set of new entries is merged in
// at once (MergeNew), and a map is built from pairs already sorted
// (AssignSorted). References and iterators stay valid until the next insert or
// erase, not beyond as with std::map.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/permute_in_place.h"

namespace MyFramework {

template <typename K, typename V>
class FlatMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  FlatMap() = default;
  FlatMap(std::initializer_list<value_type> pairs) {
    for (const auto& p : pairs) emplace(p.first, p.second);
  }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  void clear() { items_.clear(); }
  void reserve(size_t n) { items_.reserve(n); }
  // Gives back the storage of a map that shrank a lot.
  void shrink_to_fit() { items_.shrink_to_fit(); }

  iterator lower_bound(const K& key) { return std::lower_bound(begin(), end(), key, KeyLess{}); }
  const_iterator lower_bound(const K& key) const { return std::lower_bound(begin(), end(), key, KeyLess{}); }
  iterator find(const K& key) {
    auto it = lower_bound(key);
    return it != end() && !(key < it->first) ? it : end();
  }
  const_iterator find(const K& key) const {
    auto it = lower_bound(key);
    return it != end() && !(key < it->first) ? it : end();
  }
  bool contains(const K& key) const { return find(key) != end(); }
  size_t count(const K& key) const { return contains(key) ? 1 : 0; }

  // Adds the pair unless the key is present (then nothing changes).
  template <typename KK, typename VV>
  std::pair<iterator, bool> emplace(KK&& key, VV&& value) {
    auto it = lower_bound(key);
    if (it != end() && !(key < it->first)) return {it, false};
    return {items_.emplace(it, std::forward<KK>(key), std::forward<VV>(value)), true};
  }
  std::pair<iterator, bool> try_emplace(const K& key, const V& value) { return emplace(key, value); }
  // As emplace; cheap when `hint` is the place of the key (the end when keys
  // come in ascending order).
  template <typename VV>
  iterator emplace_hint(const_iterator hint, const K& key, VV&& value) {
    const bool fits = (hint == begin() || std::prev(hint)->first < key) && (hint == end() || key < hint->first);
    if (!fits) return emplace(key, std::forward<VV>(value)).first;
    return items_.emplace(hint, key, std::forward<VV>(value));
  }

  V& operator[](const K& key) {
    auto it = lower_bound(key);
    if (it == end() || key < it->first) it = items_.emplace(it, key, V{});
    return it->second;
  }
  V& at(const K& key) {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("FlatMap::at: no such key");
    return it->second;
  }
  const V& at(const K& key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("FlatMap::at: no such key");
    return it->second;
  }

  size_t erase(const K& key) {
    auto it = find(key);
    if (it == end()) return 0;
    items_.erase(it);
    return 1;
  }
  iterator erase(const_iterator it) { return items_.erase(it); }
  iterator erase(const_iterator first, const_iterator last) { return items_.erase(first, last); }

  // Replaces the content with `pairs`, which must ascend strictly by key.
  void AssignSorted(std::vector<value_type> pairs) { items_ = std::move(pairs); }

  // Adds every pair of `added` whose key the map lacks; of pairs with the
  // same key the first one in `added` wins. `added` is consumed. Returns the
  // keys added, ascending. One sort and one merge instead of an insertion
  // per pair.
  std::vector<K> MergeNew(std::vector<value_type>& added) {
    std::vector<K> keys = MergeNew(added.begin(), added.end(), [](const value_type& p) { return p.first; });
    added.clear();
    return keys;
  }
  // As above, keyed by keyOf(pair) instead of the pair's own key, which the
  // pairs added take. An empty map takes the pairs themselves, put in key
  // order where they are in `added`: no second copy of them is made.
  // `sources`, when given, receives the place in `added` of each pair added,
  // in the order of the keys returned.
  template <typename KeyOf>
  std::vector<K> MergeNew(std::vector<value_type>& added, KeyOf keyOf, std::vector<uint32_t>* sources = nullptr) {
    if (!items_.empty()) {
      std::vector<K> keys = MergeNew(added.begin(), added.end(), keyOf, sources);
      added.clear();
      return keys;
    }
    const size_t count = added.size();
    std::vector<std::pair<K, uint32_t>> order;
    order.reserve(count);
    for (size_t i = 0; i < count; ++i) order.emplace_back(keyOf(added[i]), static_cast<uint32_t>(i));
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // from[j]: the place in `added` of the pair that goes to place j. The
    // first pair of each key is kept; the others go after them and are cut.
    std::vector<K> keys;
    keys.reserve(count);
    std::vector<uint32_t> from;
    from.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      if (i > 0 && !(order[i - 1].first < order[i].first)) continue;
      keys.push_back(order[i].first);
      from.push_back(order[i].second);
    }
    const size_t kept = from.size();
    if (sources) *sources = from;
    if (kept < count) {
      std::vector<bool> isKept(count);
      for (uint32_t at : from) isKept[at] = true;
      for (size_t i = 0; i < count; ++i) {
        if (!isKept[i]) from.push_back(static_cast<uint32_t>(i));
      }
    }
    order = {};
    // Each pair moved once, straight to its place.
    PermuteInPlace(added, from);
    added.erase(added.begin() + static_cast<std::ptrdiff_t>(kept), added.end());
    for (size_t i = 0; i < kept; ++i) added[i].first = keys[i];
    items_ = std::move(added);
    added = {};
    return keys;
  }
  // As above for the pairs in [first, last) (random access) of any other
  // container, keyed by keyOf(pair); the value added is moved out of
  // pair.second. `sources`, when given, receives the place in [first, last)
  // of each pair added, in the order of the keys returned.
  template <typename It, typename KeyOf>
  std::vector<K> MergeNew(It first, It last, KeyOf keyOf, std::vector<uint32_t>* sources = nullptr) {
    std::vector<K> keys;
    const size_t count = static_cast<size_t>(last - first);
    // The places of the pairs sorted by key, not the pairs themselves: a
    // record is large, its place four bytes.
    std::vector<std::pair<K, uint32_t>> order;
    order.reserve(count);
    for (size_t i = 0; i < count; ++i) order.emplace_back(keyOf(first[i]), static_cast<uint32_t>(i));
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Of a run of equal keys only the first (in the input) counts, and only
    // when the map lacks the key.
    std::vector<uint32_t> fresh;
    auto old = items_.begin();
    for (size_t i = 0; i < order.size(); ++i) {
      const K& key = order[i].first;
      if (i > 0 && !(order[i - 1].first < key)) continue;
      while (old != items_.end() && old->first < key) ++old;
      if (old == items_.end() || key < old->first) fresh.push_back(static_cast<uint32_t>(i));
    }
    if (sources) sources->clear();
    // Most often (a reload) every key is known: then the map stays as it is.
    if (!fresh.empty()) {
      std::vector<value_type> out;
      out.reserve(items_.size() + fresh.size());
      keys.reserve(fresh.size());
      auto from = items_.begin();
      for (uint32_t at : fresh) {
        const K& key = order[at].first;
        while (from != items_.end() && from->first < key) out.push_back(std::move(*from++));
        keys.push_back(key);
        if (sources) sources->push_back(order[at].second);
        out.emplace_back(key, std::move(first[order[at].second].second));
      }
      while (from != items_.end()) out.push_back(std::move(*from++));
      items_ = std::move(out);
    }
    return keys;
  }

  bool operator==(const FlatMap& other) const { return items_ == other.items_; }
  // Equal to any other map with the same pairs in the same order (a std::map
  // of the same content).
  template <typename Map>
    requires requires(const Map& m) { m.begin()->first; m.begin()->second; m.size(); }
  friend bool operator==(const FlatMap& a, const Map& b) {
    if (a.size() != b.size()) return false;
    auto it = b.begin();
    for (const auto& [k, v] : a.items_) {
      if (!(k == it->first) || !(v == it->second)) return false;
      ++it;
    }
    return true;
  }

 private:
  struct KeyLess {
    bool operator()(const value_type& a, const K& key) const { return a.first < key; }
  };
  std::vector<value_type> items_;
};

}  // namespace MyFramework
