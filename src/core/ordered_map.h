// A map that keeps its keys in the order they were first added, as the
// platform's dictionaries enumerate: the catalogue's records in text order,
// stored dictionaries in stored order. Assigning to a present key keeps its
// place. Lookups go through a hash index; erasing is linear.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <unordered_map>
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
    index_.clear();
  }
  void reserve(size_t n) {
    items_.reserve(n);
    index_.reserve(n);
  }

  iterator find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? end() : begin() + it->second;
  }
  const_iterator find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? end() : begin() + it->second;
  }
  bool contains(const K& key) const { return index_.count(key) != 0; }
  size_t count(const K& key) const { return index_.count(key); }

  // Adds the pair unless the key is present (then nothing changes).
  template <typename KK, typename VV>
  std::pair<iterator, bool> emplace(KK&& key, VV&& value) {
    auto [it, added] = index_.try_emplace(key, items_.size());
    if (!added) return {begin() + it->second, false};
    try {
      items_.emplace_back(std::forward<KK>(key), std::forward<VV>(value));
    } catch (...) {
      index_.erase(it);
      throw;
    }
    return {end() - 1, true};
  }
  std::pair<iterator, bool> try_emplace(const K& key, const V& value) { return emplace(key, value); }

  V& operator[](const K& key) {
    auto it = index_.find(key);
    if (it != index_.end()) return items_[it->second].second;
    return emplace(key, V{}).first->second;
  }
  V& at(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) throw std::out_of_range("OrderedMap::at: no such key");
    return items_[it->second].second;
  }
  const V& at(const K& key) const {
    auto it = index_.find(key);
    if (it == index_.end()) throw std::out_of_range("OrderedMap::at: no such key");
    return items_[it->second].second;
  }

  size_t erase(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return 0;
    size_t at = it->second;
    index_.erase(it);
    items_.erase(items_.begin() + at);
    for (auto& [k, i] : index_)
      if (i > at) --i;
    return 1;
  }

  bool operator==(const OrderedMap& other) const { return items_ == other.items_; }

 private:
  std::vector<value_type> items_;
  std::unordered_map<K, size_t> index_;
};

}  // namespace MyFramework
