// The stored files of the platform's serializer read back to their entries,
// and writing those entries gives the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "data/stored_file_json.h"
#include "engine/nrbf/binary_serializer.h"
#include "engine/io/file_system.h"
#include "installer/info_for_installer.h"
#include "installer/install_mgr_types.h"
#include "installer/state_info.h"

namespace {

using Json = nlohmann::ordered_json;

std::string Fixture(const std::string& name) { return std::string(SKYLOFT_TEST_FIXTURES) + "/stored-files/" + name; }

// The name picks a pair of fixture files, .data with the stored bytes and .json with the entries.
// The type is needed only for writing, where the JSON alone does not say which map to build;
// reading gets along without it.
struct Case {
  const char* name;
  const engine::reflect::ValueType* type;
};
// These pointers are defined ahead of kCases because globals in one source file are initialized in
// order, and the table copies their values.
const engine::reflect::ValueType* kScenes = &engine::reflect::TypeOf<skyloft::StoredSceneMap>();
const engine::reflect::ValueType* kStates = &engine::reflect::TypeOf<skyloft::StoredStateMap>();
const engine::reflect::ValueType* kDontAgain = &engine::reflect::TypeOf<skyloft::DontShowAgainMap>();

const Case kCases[] = {
    {"scenes-empty", kScenes}, {"scenes-3", kScenes},       {"scenes-backrefs", kScenes}, {"states-empty", kStates},
    {"states-4", kStates},     {"dontagain-1", kDontAgain}, {"dontagain-2", kDontAgain},
};

class StoredFileFixtureTest : public ::testing::TestWithParam<Case> {};

TEST_P(StoredFileFixtureTest, ReadsBackToItsEntries) {
  auto bytes = engine::fs::ReadAllBytes(Fixture(std::string(GetParam().name) + ".data"));
  auto expected = Json::parse(engine::fs::ReadAllText(Fixture(std::string(GetParam().name) + ".json")));
  auto read = engine::nrbf::Read(bytes);
  // The reader must consume the whole file; matching entries alone would not reveal leftover bytes
  // at the end.
  EXPECT_EQ(read.bytesRead, bytes.size());
  EXPECT_EQ(MyFramework::StoredGraphToJson(read.graph), expected);
}

TEST_P(StoredFileFixtureTest, WritingItsEntriesGivesTheSameBytes) {
  auto bytes = engine::fs::ReadAllBytes(Fixture(std::string(GetParam().name) + ".data"));
  auto entries = Json::parse(engine::fs::ReadAllText(Fixture(std::string(GetParam().name) + ".json")));
  std::vector<uint8_t> written = MyFramework::StoredFileFromJson(*GetParam().type, entries);
  // A fatal check, since the loop below indexes both vectors by the size of one.
  ASSERT_EQ(written.size(), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Stops at the first difference, because one shifted byte would make nearly all later ones
    // fail too. The casts make a failure print numbers instead of characters.
    ASSERT_EQ(int(written[i]), int(bytes[i])) << "first difference at byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StoredFileFixtureTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name, so scenes-3 becomes scenes_3.
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

TEST(StoredFileTypedTest, FixturesLoadIntoTheAppsRecords) {
  using Scenes = MyFramework::OrderedMap<int32_t, skyloft::InfoForInstaller>;
  using States = std::map<int32_t, skyloft::StateInfo>;
  auto scenes = engine::BinarySerializer::Deserialize<Scenes>(engine::fs::ReadAllBytes(Fixture("scenes-3.data")));
  ASSERT_TRUE(scenes.has_value());
  ASSERT_EQ(scenes->size(), 3u);
  // Key 12 comes first although 3 and 7 are smaller: OrderedMap keeps the order of the file.
  EXPECT_EQ(scenes->begin()->first, 12);  // stored order
  EXPECT_EQ(scenes->at(3).name, "Désert Étoilé");
  // Entry 3 has no uid_md5 while entry 7 has an empty one, and loading must keep the two apart.
  EXPECT_EQ(scenes->at(3).uid_md5, std::nullopt);
  EXPECT_EQ(scenes->at(7).uid_md5, "");
  EXPECT_EQ(scenes->at(12).url, std::nullopt);

  // The stored dictionary also loads into a std::map, which sorts by key, so these checks look
  // entries up and do not test order.
  auto states = engine::BinarySerializer::Deserialize<States>(engine::fs::ReadAllBytes(Fixture("states-4.data")));
  ASSERT_TRUE(states.has_value());
  EXPECT_EQ(states->at(3).stateType, skyloft::StateType::DownloadError);
  EXPECT_EQ(states->at(3).downloadingProgress, 0.5f);
  EXPECT_EQ(states->at(3).downloadErrorMsg, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(states->at(12).stateType, skyloft::StateType::InstallDone);

  // A root of another type is not a T.
  EXPECT_FALSE(engine::BinarySerializer::Deserialize<States>(engine::fs::ReadAllBytes(Fixture("scenes-3.data"))));
}

}  // namespace

namespace app_like {
// As the message panel declares it, with no description of its own.
enum class MsgOpenType : int32_t { TurnToSidequest = 0, Guidence = 1 };
}  // namespace app_like

namespace {

TEST(StoredFileTypedTest, TheDontAgainMapOfTheAppWritesTheFixture) {
  // std::map iterates by enum value, 0 before 1, and that is the order in which the entries are
  // written. The bytes must match the fixture even though the enum has no reflection macro.
  std::map<app_like::MsgOpenType, bool> choices = {{app_like::MsgOpenType::TurnToSidequest, true},
                                                   {app_like::MsgOpenType::Guidence, false}};
  EXPECT_EQ(engine::BinarySerializer::Serialize(choices), engine::fs::ReadAllBytes(Fixture("dontagain-2.data")));
  auto back = engine::BinarySerializer::Deserialize<std::map<app_like::MsgOpenType, bool>>(
      engine::fs::ReadAllBytes(Fixture("dontagain-1.data")));
  ASSERT_TRUE(back);
  // The second fixture holds a single entry, so the loaded map must contain Guidence and nothing
  // for TurnToSidequest.
  EXPECT_EQ(*back, (std::map<app_like::MsgOpenType, bool>{{app_like::MsgOpenType::Guidence, true}}));
}

}  // namespace

namespace {

TEST(StoredFileJsonTest, ProgressPrintsAsTheShortestNumberOfItsFloat) {
  // Neither 0.1f nor a third is exact. Widened to double, 0.1f would print as 0.10000000149011612;
  // the expected text is the shortest that still reads back as the same float, 0.1 and 0.33333334.
  std::map<int32_t, skyloft::StateInfo> states = {{1, {skyloft::StateType::Downloading, 0.1f, std::nullopt}},
                                                  {2, {skyloft::StateType::Downloading, 1.0f / 3.0f, "x"}}};
  // Serializing and reading back first means the JSON is made from a stored single-precision
  // value, as it would be from a file.
  auto graph = engine::nrbf::Read(engine::BinarySerializer::Serialize(states)).graph;
  std::string text = MyFramework::StoredGraphToJson(graph).dump();
  // Comparing the dumped text fixes the order of members too. Each entry is a pair in an array,
  // with the integer key kept as a number and the state written as its number, 2 for Downloading.
  EXPECT_EQ(text,
            R"({"entries":[[1,{"stateType":2,"downloadingProgress":0.1,"downloadErrorMsg":null}],)"
            R"([2,{"stateType":2,"downloadingProgress":0.33333334,"downloadErrorMsg":"x"}]]})");
}

}  // namespace
