// The table of installed package names a load asks for each record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "installer/installed_names.h"

namespace skyloft {
namespace {

// The names asked about: installed ones, near misses (a prefix, one more
// character, another case), the empty name and long ones.
std::vector<std::string> Questions(const std::unordered_set<std::string>& installed) {
  std::vector<std::string> out(installed.begin(), installed.end());
  for (const auto& name : installed) {
    out.push_back(name + "x");
    if (!name.empty()) out.push_back(name.substr(0, name.size() - 1));
  }
  for (const char* name : {"", "COM.ENVIRONMENT.FOREST", "com.environment.", "org.other"}) out.push_back(name);
  out.push_back(std::string(300, 'a'));
  return out;
}

// Every way of asking answers as a set of the names would, for sets small
// and large enough to probe past taken slots, for fewer questions than the
// lookahead of the batched way, and in parts of any size asked at once.
TEST(InstalledNamesTest, AnswersAsTheSetOfNamesWouldOneAtATimeOrAllAtOnce) {
  std::unordered_set<std::string> many;
  for (int i = 0; i < 5000; ++i) many.insert("com.environment.package" + std::to_string(i * 7));
  const std::vector<std::unordered_set<std::string>> sets = {
      {},
      {"com.environment.forest"},
      {"com.environment.forest", "", std::string(300, 'a'), "com.environment.lake"},
      many,
  };
  for (const auto& installed : sets) {
    SCOPED_TRACE(installed.size());
    const InstalledNames names(installed);
    std::vector<std::string> questions = Questions(installed);
    for (const auto& q : questions) EXPECT_EQ(names.Contains(q), installed.contains(q)) << q;

    for (size_t count : {size_t(0), size_t(3), questions.size()}) {
      std::vector<uint8_t> out;
      // Every fifth question is no name at all (a record of another type).
      names.AskAll(
          count,
          [&](size_t i) -> std::optional<std::string_view> {
            if (i % 5 == 4) return std::nullopt;
            return questions[i];
          },
          out);
      ASSERT_EQ(out.size(), count);
      for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(out[i] != 0, i % 5 != 4 && installed.contains(questions[i])) << questions[i];
      }
    }

    // In parts, each on its own thread; the places between the parts are
    // left as they were.
    std::vector<uint8_t> parts(questions.size(), 7);
    auto nameOf = [&](size_t i) -> std::optional<std::string_view> { return questions[i]; };
    const size_t n = questions.size();
    const size_t mid = (n + 1) / 2;  // n is at least 5
    const std::vector<std::pair<size_t, size_t>> ranges = {{0, 1}, {2, mid}, {mid, mid}, {mid, n - 1}};
    std::vector<std::thread> threads;
    for (auto [first, last] : ranges) {
      threads.emplace_back([&, first, last] { names.AskRange(first, last, nameOf, parts.data()); });
    }
    for (auto& thread : threads) thread.join();
    for (size_t i = 0; i < n; ++i) {
      const bool asked = i == 0 || (i >= 2 && i < n - 1);
      EXPECT_EQ(parts[i], asked ? uint8_t(installed.contains(questions[i])) : 7) << i << " " << questions[i];
    }
  }
}

// Names added at once (AddAll) make the same set as added one by one: the
// same names at the same places, repeats once, those not kept left out.
TEST(InstalledNamesTest, NamesAddedAtOnceMakeTheSetAddedOneByOneWould) {
  std::vector<std::string> names;
  for (int i = 0; i < 4000; ++i) names.push_back((i % 3 ? "com.environment.package" : "org.other.") + std::to_string(i % 1500 * 11));
  auto keep = [](std::string_view name) { return name.starts_with("com."); };
  for (size_t count : {size_t(0), size_t(5), names.size()}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> some(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count));
    InstalledNames oneByOne, atOnce, grown;
    for (const auto& name : some) {
      if (keep(name)) oneByOne.Add(name);
    }
    // Made with room, and without: that one grows as the names come, as
    // the set added one by one does, so its places are the same.
    atOnce.Clear(count, 0);
    atOnce.AddAll(some, keep);
    grown.AddAll(some, keep);
    EXPECT_EQ(atOnce.Sorted(), oneByOne.Sorted());
    EXPECT_EQ(grown.Sorted(), oneByOne.Sorted());
    for (const auto& name : names) EXPECT_EQ(grown.Find(name), oneByOne.Find(name)) << name;
  }
}

// Names added one by one to a set made with no room grow it as they come;
// a name added twice is there once, and the set lists each name once.
TEST(InstalledNamesTest, NamesAddedOneByOneGrowTheSetAndRepeatsAreKeptOnce) {
  InstalledNames names;
  std::unordered_set<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "com.environment.package" + std::to_string(i % 1000 * 13);
    EXPECT_EQ(names.Add(name), expected.insert(name).second) << name;
  }
  EXPECT_EQ(names.size(), expected.size());
  std::vector<std::string> sorted(expected.begin(), expected.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names.Sorted(), sorted);
  for (const auto& q : Questions(expected)) {
    EXPECT_EQ(names.Contains(q), expected.contains(q)) << q;
    EXPECT_EQ(names.Find(q) != InstalledNames::npos, expected.contains(q)) << q;
  }
  names.Clear();
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(names.Contains(sorted.front()));
}

}  // namespace
}  // namespace skyloft
