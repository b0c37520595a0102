// Giving back the pages of simdjson's index behind a forward walk.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <cstdint>
#include <string>

#include "installer/walked_index_release.h"

namespace {

namespace od = simdjson::ondemand;
using skyloft::catalogue_stream::WalkedIndexRelease;

// An object of `count` members, each an object of a few numbers and texts.
std::string ManyMembers(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += "\"" + std::to_string(i) + "\":{\"id\":" + std::to_string(i) + ",\"name\":\"n" + std::to_string(i) +
            "\",\"list\":[1,2,3]}";
  }
  return text + "}";
}

// Walks the members as the catalogue reader does, telling the release after
// each; returns the sum of the ids, names' lengths and list numbers read, which a walk
// over given-back pages would get wrong.
int64_t Walk(const std::string& text, bool active, size_t& released) {
  od::parser parser;
  od::document doc;
  EXPECT_EQ(parser.iterate(text.data(), text.size(), text.capacity()).get(doc), simdjson::SUCCESS);
  WalkedIndexRelease release(doc, active);
  int64_t sum = 0;
  for (auto member : doc.get_object()) {
    release.Passed();
    od::object record = member.value().get_object();
    for (auto field : record) {
      const std::string_view key = field.unescaped_key();
      if (key == "id") sum += int64_t(field.value().get_int64());
      else if (key == "name") sum += static_cast<int64_t>(std::string_view(field.value().get_string()).size());
      else
        for (auto element : field.value().get_array()) sum += int64_t(element.get_int64());
    }
  }
  EXPECT_EQ(doc.current_location().error(), simdjson::OUT_OF_BOUNDS);  // the whole text was read
  released = release.released();
  return sum;
}

TEST(WalkedIndexReleaseTest, GivesBackThePagesBehindTheWalkAndTheWalkReadsOn) {
  constexpr int kCount = 200'000;  // about 11 structural characters each: ~9 MB of index
  std::string text = ManyMembers(kCount);
  text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  size_t given = 0, kept = 0;
  const int64_t withRelease = Walk(text, true, given);
  const int64_t without = Walk(text, false, kept);
  EXPECT_EQ(withRelease, without);
  EXPECT_EQ(kept, 0u);
  // Nearly all of it, in steps: only the last step and the pages around the
  // ends stay.
  EXPECT_GT(given, size_t(kCount) * 11 * 4 - 2 * WalkedIndexRelease::kStepBytes);
}

TEST(WalkedIndexReleaseTest, ASmallIndexIsNeverTouched) {
  std::string text = ManyMembers(100);
  text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  size_t given = 1;
  Walk(text, true, given);
  EXPECT_EQ(given, 0u);
}

}  // namespace
