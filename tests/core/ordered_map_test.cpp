// The insertion-ordered map of the stored dictionaries: adding a key alone
// (as a load does before filling the value in place) keeps order, keeps
// what is present, and survives the index growing underneath.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ordered_map.h"

namespace MyFramework {
namespace {

using Map = OrderedMap<int, std::string>;
using Pairs = std::vector<std::pair<int, std::string>>;

Pairs Content(const Map& m) { return Pairs(m.begin(), m.end()); }

TEST(OrderedMapTest, TryEmplaceWithTheKeyAloneAddsADefaultOrKeepsWhatIsThere) {
  Map m;
  m.emplace(7, "seven");
  auto [added, isNew] = m.try_emplace(3);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(added->second, "");
  added->second = "three";
  auto [kept, keptIsNew] = m.try_emplace(7);
  EXPECT_FALSE(keptIsNew);
  EXPECT_EQ(kept->second, "seven");
  EXPECT_EQ(Content(m), (Pairs{{7, "seven"}, {3, "three"}}));
}

TEST(OrderedMapTest, KeysStayFoundInOrderWhileTheIndexGrows) {
  // Past several doublings of the index, from an empty map and from one
  // reserved ahead, alternating both ways of adding.
  for (bool reserved : {false, true}) {
    Map m;
    if (reserved) m.reserve(1000);
    Pairs expected;
    for (int i = 0; i < 1000; ++i) {
      const int key = (i * 7919) % 1000;
      if (i % 2 == 0) {
        m.try_emplace(int{key}).first->second = std::to_string(key);
      } else {
        m.emplace(key, std::to_string(key));
      }
      expected.emplace_back(key, std::to_string(key));
    }
    EXPECT_EQ(Content(m), expected);
    for (const auto& [key, text] : expected) {
      ASSERT_TRUE(m.contains(key)) << key;
      EXPECT_EQ(m.at(key), text);
    }
    EXPECT_FALSE(m.contains(1000));
    EXPECT_FALSE(m.emplace(expected.front().first, "again").second);
    EXPECT_EQ(m.size(), 1000u);
  }
}

}  // namespace
}  // namespace MyFramework
