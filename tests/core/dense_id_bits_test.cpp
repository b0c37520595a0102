#include "core/dense_id_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using MyFramework::DenseIdBits;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(DenseIdBitsTest, IsWorthItOnlyWhileTheRangeStaysNarrow) {
  struct Case {
    int32_t low, high;
    size_t count;
    bool worth;
  };
  for (const Case& c : std::vector<Case>{{1, 100000, 100000, true},
                                         {0, 4095, 1, true},           // the slack for small sets
                                         {0, 4096 + 64, 1, false},
                                         {0, 64 * 10 + 4095, 10, true},
                                         {kMin, kMax, 3, false},       // the widest range does not wrap
                                         {kMax, kMax, 1, true}}) {
    EXPECT_EQ(DenseIdBits::WorthIt(c.low, c.high, c.count), c.worth) << c.low << ".." << c.high << " x" << c.count;
  }
}

TEST(DenseIdBitsTest, HoldsWhatWasInsertedAndNothingOutsideTheRange) {
  DenseIdBits bits(-5, 200);
  EXPECT_TRUE(bits.Insert(-5));
  EXPECT_TRUE(bits.Insert(63));
  EXPECT_TRUE(bits.Insert(200));
  EXPECT_FALSE(bits.Insert(63));  // a repeat
  for (int32_t id : {-5, 63, 200}) EXPECT_TRUE(bits.Contains(id)) << id;
  // Beside the inserted ones, past the range's last word, and at the limits.
  for (int32_t id : {-6, -4, 62, 64, 199, 201, 100000, kMin, kMax}) EXPECT_FALSE(bits.Contains(id)) << id;
  EXPECT_FALSE(DenseIdBits().Contains(0));
}

TEST(DenseIdBitsTest, ReachesTheTopOfTheIdRange) {
  DenseIdBits bits(kMax - 70, kMax);
  EXPECT_TRUE(bits.Insert(kMax));
  EXPECT_TRUE(bits.Contains(kMax));
  EXPECT_FALSE(bits.Contains(kMax - 1));
  EXPECT_FALSE(bits.Contains(kMin));
}

}  // namespace
