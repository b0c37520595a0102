// The table of installed package names a load asks for each record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

// Both ways of asking answer as a set of the names would, for sets small
// and large enough to probe past taken slots, and for fewer questions than
// the lookahead of the batched way.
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
