// One bit per id over a range of 32-bit ids, for sets of ids that are mostly
// dense (the package ids of a catalogue): a lookup is one load, and the bits
// of 100,000 ids fit the first-level cache. Worth it only while the range is
// not much wider than the number of ids (WorthIt); a sorted search of the ids
// is smaller otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace MyFramework {

class DenseIdBits {
 public:
  static bool WorthIt(int32_t low, int32_t high, size_t count) { return Range(low, high) <= 64 * count + 4096; }

  DenseIdBits() = default;
  // Room for the ids from low to high, none of them in the set yet.
  DenseIdBits(int32_t low, int32_t high) : low_(low), words_((Range(low, high) + 63) / 64, 0) {}

  bool empty() const { return words_.empty(); }

  // Adds an id of the range; false when it was in the set already.
  bool Insert(int32_t id) {
    const uint64_t at = Offset(id);
    const uint64_t bit = uint64_t(1) << (at % 64);
    if (words_[at / 64] & bit) return false;
    words_[at / 64] |= bit;
    return true;
  }

  // Any id, in the range or not.
  bool Contains(int32_t id) const {
    if (id < low_) return false;
    const uint64_t at = Offset(id);
    return at / 64 < words_.size() && (words_[at / 64] >> (at % 64) & 1);
  }

 private:
  static uint64_t Range(int32_t low, int32_t high) { return static_cast<uint64_t>(int64_t(high) - low) + 1; }
  uint64_t Offset(int32_t id) const { return static_cast<uint64_t>(int64_t(id) - low_); }

  int32_t low_ = 0;
  std::vector<uint64_t> words_;
};

}  // namespace MyFramework
