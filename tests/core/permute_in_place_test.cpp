// Reordering a vector in place by a permutation, on one thread or several.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/permute_in_place.h"

namespace {

using MyFramework::PermuteInPlace;

// What the permutation gives, made the plain way.
std::vector<std::string> Expected(const std::vector<std::string>& items, const std::vector<uint32_t>& from) {
  std::vector<std::string> out;
  for (uint32_t at : from) out.push_back(items[at]);
  return out;
}

std::vector<std::string> Items(size_t count) {
  std::vector<std::string> items;
  // Long enough to live on the heap, so a lost or doubled move shows.
  for (size_t i = 0; i < count; ++i) items.push_back("element number " + std::to_string(i) + " of the vector");
  return items;
}

// Every shape of cycles against stretch counts that cut them anywhere: in
// the middle of a cycle, at its ends, a cycle over several stretches, a
// two-cycle across a cut, more stretches than moves.
TEST(PermuteInPlaceTest, GivesThePlainResultHoweverTheCyclesFallAcrossStretches) {
  struct Case {
    const char* what;
    std::vector<uint32_t> from;
  };
  std::vector<Case> cases = {
      {"nothing moves", {0, 1, 2, 3, 4}},
      {"one swap", {1, 0, 2, 3}},
      {"swaps side by side", {1, 0, 3, 2, 5, 4, 7, 6, 9, 8}},
      {"one long cycle", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
      {"the long cycle the other way", {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"fixed points between cycles", {0, 3, 2, 1, 4, 7, 5, 6, 8}},
      {"empty", {}},
  };
  std::mt19937 random(7);
  for (size_t count : {2u, 17u, 1000u}) {
    std::vector<uint32_t> from(count);
    std::iota(from.begin(), from.end(), 0u);
    std::shuffle(from.begin(), from.end(), random);
    cases.push_back({"shuffled", from});
  }
  std::vector<uint32_t> strided(997);
  for (uint32_t i = 0; i < strided.size(); ++i) strided[i] = static_cast<uint32_t>((uint64_t(i) * 31) % strided.size());
  cases.push_back({"a stride, as a catalogue out of id order", strided});

  for (const auto& c : cases) {
    for (size_t stretches : {1u, 2u, 3u, 4u, 7u, 64u}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.from.size()) + " elements, " +
                   std::to_string(stretches) + " stretches");
      std::vector<std::string> items = Items(c.from.size());
      const std::vector<std::string> expected = Expected(items, c.from);
      PermuteInPlace(items, c.from, stretches);
      EXPECT_EQ(items, expected);
    }
  }
}

// Elements that can only be moved, as records owning their texts are.
TEST(PermuteInPlaceTest, MovesElementsThatCannotBeCopied) {
  std::vector<std::unique_ptr<int>> items;
  for (int i = 0; i < 100; ++i) items.push_back(std::make_unique<int>(i));
  std::vector<uint32_t> from(100);
  for (uint32_t i = 0; i < 100; ++i) from[i] = (i * 37) % 100;
  PermuteInPlace(items, from, 4);
  for (uint32_t i = 0; i < 100; ++i) {
    ASSERT_TRUE(items[i]);
    EXPECT_EQ(*items[i], static_cast<int>(from[i]));
  }
}

}  // namespace
