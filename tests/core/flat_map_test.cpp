// The sorted-vector map of the installer's live maps: lookups and order as
// std::map, and the bulk merge that a catalogue load uses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/flat_map.h"

namespace MyFramework {
namespace {

using Map = FlatMap<int, std::string>;
using Pairs = std::vector<std::pair<int, std::string>>;

Pairs Content(const Map& m) { return Pairs(m.begin(), m.end()); }

TEST(FlatMapTest, MergeNewKeepsKnownKeysAndTheFirstOfRepeatedOnes) {
  struct Case {
    const char* what;
    Pairs before;
    Pairs added;
    Pairs after;
    std::vector<int> addedKeys;
  };
  const std::vector<Case> cases = {
      {"into an empty map, out of order", {}, {{5, "e"}, {1, "a"}, {3, "c"}}, {{1, "a"}, {3, "c"}, {5, "e"}}, {1, 3, 5}},
      {"a known key is not replaced", {{2, "old"}}, {{2, "new"}, {1, "a"}}, {{1, "a"}, {2, "old"}}, {1}},
      {"the first of a repeated key wins", {}, {{4, "first"}, {4, "second"}, {4, "third"}}, {{4, "first"}}, {4}},
      {"new keys between, before and after known ones",
       {{2, "b"}, {4, "d"}},
       {{5, "e"}, {3, "c"}, {1, "a"}, {4, "x"}},
       {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}},
       {1, 3, 5}},
      {"nothing added", {{1, "a"}}, {}, {{1, "a"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Map m;
    m.AssignSorted(c.before);
    Pairs added = c.added;
    EXPECT_EQ(m.MergeNew(added), c.addedKeys);
    EXPECT_EQ(Content(m), c.after);
  }
}

// The merge keyed by a function of each pair: an empty map takes the pairs
// themselves, reordered where they are; either way each pair added takes
// the key given, and its place among those given is reported.
TEST(FlatMapTest, MergeNewByKeyTakesTheGivenKeysAndTellsWhereEachPairCameFrom) {
  const auto tenfold = [](const std::pair<int, std::string>& p) { return p.first * 10; };
  struct Case {
    const char* what;
    Pairs before;
    Pairs added;
    Pairs after;
    std::vector<int> addedKeys;
    std::vector<uint32_t> sources;
  };
  const std::vector<Case> cases = {
      {"into an empty map, out of order, repeated keys",
       {},
       {{5, "e"}, {1, "a"}, {5, "x"}, {3, "c"}, {1, "y"}},
       {{10, "a"}, {30, "c"}, {50, "e"}},
       {10, 30, 50},
       {1, 3, 0}},
      {"into an empty map, in order", {}, {{1, "a"}, {2, "b"}}, {{10, "a"}, {20, "b"}}, {10, 20}, {0, 1}},
      {"into a map with a known key", {{20, "old"}}, {{2, "new"}, {1, "a"}}, {{10, "a"}, {20, "old"}}, {10}, {1}},
      {"nothing given", {}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Map m;
    m.AssignSorted(c.before);
    Pairs added = c.added;
    std::vector<uint32_t> sources = {99};
    EXPECT_EQ(m.MergeNew(added, tenfold, &sources), c.addedKeys);
    EXPECT_EQ(Content(m), c.after);
    EXPECT_EQ(sources, c.sources);
    EXPECT_TRUE(added.empty());
  }
  // A long scrambled run with repeats: the pairs reordered in place give
  // what moving them into a new map gives.
  Pairs many;
  for (int i = 0; i < 2000; ++i) many.emplace_back((i * 7919) % 1500, std::to_string(i));
  Pairs copy = many;
  Map inPlace, moved;
  std::vector<uint32_t> inPlaceSources, movedSources;
  const auto inPlaceKeys = inPlace.MergeNew(many, tenfold, &inPlaceSources);
  const auto movedKeys = moved.MergeNew(copy.begin(), copy.end(), tenfold, &movedSources);
  EXPECT_EQ(inPlaceKeys, movedKeys);
  EXPECT_EQ(inPlaceSources, movedSources);
  EXPECT_TRUE(inPlace == moved);
  EXPECT_EQ(inPlace.size(), 1500u);
}

TEST(FlatMapTest, SingleInsertsLookupsAndErasesMatchStdMap) {
  Map m;
  std::map<int, std::string> ref;
  // Keys in a scrambled order, some repeated, with hints that are right,
  // wrong and at the ends.
  for (int i = 0; i < 200; ++i) {
    const int key = (i * 37) % 101;
    const std::string value = std::to_string(i);
    switch (i % 3) {
      case 0: m.emplace(key, value); break;
      case 1: m.emplace_hint(m.end(), key, value); break;
      default: m.emplace_hint(m.begin() + static_cast<long>(m.size() / 2), key, value); break;
    }
    ref.emplace(key, value);
  }
  EXPECT_TRUE(m == ref);
  for (int key = -1; key < 105; key += 7) {
    EXPECT_EQ(m.contains(key), ref.contains(key)) << key;
    if (ref.contains(key)) {
      EXPECT_EQ(m.at(key), ref.at(key));
    }
  }
  EXPECT_THROW(m.at(1000), std::out_of_range);
  m[1000] = "added";
  ref[1000] = "added";
  EXPECT_EQ(m.erase(37), 1u);
  EXPECT_EQ(m.erase(37), 0u);
  ref.erase(37);
  m.erase(m.begin());
  ref.erase(ref.begin());
  EXPECT_TRUE(m == ref);
  ref.begin()->second = "changed";
  EXPECT_FALSE(m == ref);
}

}  // namespace
}  // namespace MyFramework
