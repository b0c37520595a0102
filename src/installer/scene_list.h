// The installer's list of packages in display order, as a view over the
// records of sceneDic: each record is held once, in the id-keyed map, and the
// list holds only the places of its records there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "installer/install_mgr_types.h"

namespace skyloft {

class SceneList {
 public:
  SceneList(const SceneMap& records, const std::vector<uint32_t>& order) : records_(&records), order_(&order) {}

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = InfoForInstaller;
    using difference_type = std::ptrdiff_t;
    using pointer = const InfoForInstaller*;
    using reference = const InfoForInstaller&;
    const_iterator() = default;
    const_iterator(const SceneMap* records, std::vector<uint32_t>::const_iterator at) : records_(records), at_(at) {}
    reference operator*() const { return (records_->begin() + *at_)->second; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const SceneMap* records_ = nullptr;
    std::vector<uint32_t>::const_iterator at_;
  };
  using iterator = const_iterator;
  using value_type = InfoForInstaller;

  size_t size() const { return order_->size(); }
  bool empty() const { return order_->empty(); }
  const InfoForInstaller& operator[](size_t i) const { return (records_->begin() + (*order_)[i])->second; }
  const InfoForInstaller& at(size_t i) const {
    if (i >= order_->size()) throw std::out_of_range("SceneList::at: no such row");
    return (*this)[i];
  }
  const_iterator begin() const { return {records_, order_->begin()}; }
  const_iterator end() const { return {records_, order_->end()}; }

 private:
  const SceneMap* records_;
  const std::vector<uint32_t>* order_;
};

}  // namespace skyloft
