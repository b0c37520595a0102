// The short ways of saving and loading stored dictionaries agree with the
// object graph: the same bytes out, the same values in; whatever the short
// way of loading does not take is read the general way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ordered_map.h"
#include "engine/nrbf/binary_serializer.h"
#include "engine/io/file_system.h"
#include "engine/nrbf/nrbf_direct_reader.h"
#include "engine/nrbf/nrbf_direct_writer.h"
#include "engine/nrbf/nrbf_reader.h"
#include "engine/reflect/packed_text.h"
#include "installer/info_for_installer.h"
#include "installer/state_info.h"
#include "screens/msg_open_type.h"

namespace direct_test {

struct Sample {
  bool on = false;
  int32_t count = 0;
  int64_t big = 0;
  float ratio = 0;
  double exact = 0;
  std::optional<std::string> note;
  std::string label;
  bool operator==(const Sample&) const = default;
};
SKYLOFT_REFLECT(Sample, "Direct.Sample", on, count, big, ratio, exact, note, label)

// The same record with each form of a text that can be missing.
struct PackedLabel {
  int32_t id = 0;
  engine::reflect::PackedText label;
  bool operator==(const PackedLabel&) const = default;
};
SKYLOFT_REFLECT(PackedLabel, "Direct.Label", id, label)

struct OptionalLabel {
  int32_t id = 0;
  std::optional<std::string> label;
  bool operator==(const OptionalLabel&) const = default;
};
SKYLOFT_REFLECT(OptionalLabel, "Direct.Label", id, label)

struct Holder {
  std::vector<int32_t> items;
  bool operator==(const Holder&) const = default;
};
SKYLOFT_REFLECT(Holder, "Direct.Holder", items)

}  // namespace direct_test

namespace {

using engine::BinarySerializer;
using skyloft::InfoForInstaller;
using Scenes = std::map<int32_t, InfoForInstaller>;
using StoredScenes = MyFramework::OrderedMap<int32_t, InfoForInstaller>;

std::string Fixture(const std::string& name) { return std::string(SKYLOFT_TEST_FIXTURES) + "/stored-files/" + name; }

InfoForInstaller Scene(int32_t id, std::optional<std::string> name, std::optional<std::string> url = std::nullopt) {
  InfoForInstaller r;
  r.type = id % 2;
  r.id = id;
  r.name = std::move(name);
  r.apkName = "env_" + std::to_string(id) + ".apk";
  r.packageName = "com.environment.e" + std::to_string(id);
  r.uid_md5 = std::string();
  r.url = std::move(url);
  return r;
}

template <typename T>
void ExpectSameAsGraph(const char* what, const T& value) {
  SCOPED_TRACE(what);
  const auto& type = engine::reflect::TypeOf<T>();
  ASSERT_TRUE(engine::nrbf::CanWriteDirect(type));
  ASSERT_TRUE(engine::nrbf::CanReadDirect(type));
  std::vector<uint8_t> direct = engine::nrbf::WriteDirect(type, &value);
  EXPECT_EQ(direct, engine::nrbf::Write(BinarySerializer::ToGraph(type, &value)));
  T back{};
  ASSERT_TRUE(engine::nrbf::ReadDirect(direct, type, &back));
  EXPECT_EQ(back, value);
}

// A text kept inline, on the heap, empty or missing is stored byte for byte
// as the optional text it stands for, by both writers, and read back by both
// readers.
TEST(NrbfDirectTest, PackedTextsAreStoredAsOptionalTexts) {
  using direct_test::OptionalLabel;
  using direct_test::PackedLabel;
  using PackedLabels = std::map<int32_t, PackedLabel>;
  using OptionalLabels = std::map<int32_t, OptionalLabel>;
  const auto& packedType = engine::reflect::TypeOf<PackedLabels>();
  const auto& optionalType = engine::reflect::TypeOf<OptionalLabels>();
  for (const std::optional<std::string>& text :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("short"),
        std::optional<std::string>(std::string(200, 'x'))}) {
    SCOPED_TRACE(text ? std::to_string(text->size()) + " characters" : "missing");
    const PackedLabels packed{{7, {7, engine::reflect::PackedText(text)}}, {8, {8, "other"}}};
    const OptionalLabels plain{{7, {7, text}}, {8, {8, "other"}}};
    ExpectSameAsGraph("packed", packed);
    const std::vector<uint8_t> stored = engine::nrbf::WriteDirect(packedType, &packed);
    EXPECT_EQ(stored, engine::nrbf::WriteDirect(optionalType, &plain));
    PackedLabels general;
    BinarySerializer::FromGraph(engine::nrbf::Read(stored).graph, packedType, &general);
    EXPECT_EQ(general, packed);
  }
}

TEST(NrbfDirectTest, WritesTheBytesOfTheGraphAndReadsThemBack) {
  ExpectSameAsGraph("empty", Scenes{});
  ExpectSameAsGraph("scenes", Scenes{{4, Scene(4, "Désert Étoilé", "https://cdn.example.com/4.apk")},
                                     {1, Scene(1, std::nullopt)},
                                     {2, Scene(2, "")},  // the one empty text, referred back to
                                     {9, Scene(9, std::string(300, 'x'))}});
  StoredScenes stored;
  for (int32_t id : {12, 3, 7}) stored.emplace(id, Scene(id, "Scene " + std::to_string(id)));
  ExpectSameAsGraph("stored order", stored);
  ExpectSameAsGraph("every plain field",
                    std::map<int32_t, direct_test::Sample>{
                        {-1, {true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min(), -0.0f,
                              std::numeric_limits<double>::infinity(), std::nullopt, ""}},
                        {5, {false, 7, 1ll << 40, 0.1f, 1e-300, "", "label"}}});
  ExpectSameAsGraph("text keys and values",
                    std::map<std::string, std::string>{{"", ""}, {"a", ""}, {"b", "x"}});
  ExpectSameAsGraph("missing texts",
                    MyFramework::OrderedMap<int32_t, std::optional<std::string>>{{2, std::nullopt}, {1, ""}, {3, "t"}});
  ExpectSameAsGraph("numbers", std::unordered_map<int64_t, double>{{1, 0.5}, {-2, -1e10}});
  ExpectSameAsGraph("flags", std::map<int32_t, bool>{{0, true}, {1, false}});
  // Enums are value types written in place: as record fields and as keys.
  ExpectSameAsGraph("states", MyFramework::OrderedMap<int32_t, skyloft::StateInfo>{
                                  {5, {skyloft::StateType::InstallDone, 1.0f, ""}},
                                  {-2, {skyloft::StateType::DownloadError, 0.5f, "timeout"}},
                                  {9, {skyloft::StateType::Install, 0.25f, std::nullopt}},
                                  {4, {skyloft::StateType::None, 0.0f, ""}}});
  ExpectSameAsGraph("choices", MyFramework::OrderedMap<skyloft::MsgOpenType, bool>{
                                   {skyloft::MsgOpenType::Guidence, true}, {skyloft::MsgOpenType::TurnToSidequest, false}});
  ExpectSameAsGraph("enum keys and enum fields",
                    std::map<skyloft::MsgOpenType, skyloft::StateInfo>{{skyloft::MsgOpenType::Guidence, {}}});
}

// A stream far longer than the room first made for it (long texts in every
// record): every byte survives the buffer's growth, read back the general way.
TEST(NrbfDirectTest, StreamsLongerThanTheirFirstRoomKeepEveryByte) {
  StoredScenes many;
  for (int32_t id = 0; id < 3000; ++id)
    many.emplace(id, Scene(id, std::string(100 + id % 200, static_cast<char>('a' + id % 26)),
                           "https://cdn.example.com/" + std::string(id % 150, 'p')));
  const auto& type = engine::reflect::TypeOf<StoredScenes>();
  std::vector<uint8_t> bytes = BinarySerializer::Serialize(many);
  ASSERT_GT(bytes.size(), 3000u * 300);
  StoredScenes general;
  auto read = engine::nrbf::Read(bytes);
  BinarySerializer::TakeFromGraph(read.graph, type, &general);
  EXPECT_EQ(general, many);
  auto direct = BinarySerializer::Deserialize<StoredScenes>(bytes);
  ASSERT_TRUE(direct);
  EXPECT_EQ(*direct, many);
}

template <typename T>
void ExpectReadAsTheGraphReads(const char* name) {
  SCOPED_TRACE(name);
  const auto& type = engine::reflect::TypeOf<T>();
  auto bytes = engine::fs::ReadAllBytes(Fixture(name));
  T direct;
  ASSERT_TRUE(engine::nrbf::ReadDirect(bytes, type, &direct));
  T general;
  auto read = engine::nrbf::Read(bytes);
  BinarySerializer::TakeFromGraph(read.graph, type, &general);
  EXPECT_EQ(direct, general);
  EXPECT_EQ(engine::nrbf::WriteDirect(type, &direct), bytes);
}

TEST(NrbfDirectTest, ReadsThePlatformsFilesAsTheGraphDoes) {
  for (const char* name : {"scenes-3.data", "scenes-empty.data", "scenes-backrefs.data"})
    ExpectReadAsTheGraphReads<StoredScenes>(name);
  for (const char* name : {"states-4.data", "states-empty.data"})
    ExpectReadAsTheGraphReads<MyFramework::OrderedMap<int32_t, skyloft::StateInfo>>(name);
  for (const char* name : {"dontagain-1.data", "dontagain-2.data"})
    ExpectReadAsTheGraphReads<MyFramework::OrderedMap<skyloft::MsgOpenType, bool>>(name);
}

TEST(NrbfDirectTest, TakesOnlyDictionariesOfPlainValues) {
  using engine::reflect::TypeOf;
  EXPECT_FALSE(engine::nrbf::CanReadDirect(TypeOf<std::map<int32_t, direct_test::Holder>>()));  // a list field
  EXPECT_FALSE(engine::nrbf::CanWriteDirect(TypeOf<std::vector<int32_t>>()));
  EXPECT_FALSE(engine::nrbf::CanWriteDirect(TypeOf<direct_test::Sample>()));
}

// The pairs of a dictionary's graph, to make streams the app never writes.
engine::nrbf::Object& Pair(engine::nrbf::Graph& graph, size_t i) {
  engine::nrbf::Object* pairs = graph.root.object->values[3].object;
  return *pairs->values[i].object;
}

TEST(NrbfDirectTest, WhatTheShortWayDoesNotTakeIsReadTheGeneralWay) {
  const auto& type = engine::reflect::TypeOf<Scenes>();
  Scenes two{{1, Scene(1, "one")}, {2, Scene(2, "two")}};

  // Two keys sharing one record, as another writer may store them.
  engine::nrbf::Graph shared = BinarySerializer::ToGraph(type, &two);
  Pair(shared, 1).values[1] = Pair(shared, 0).values[1];
  std::vector<uint8_t> bytes = engine::nrbf::Write(shared);
  Scenes direct;
  EXPECT_FALSE(engine::nrbf::ReadDirect(bytes, type, &direct));
  auto general = BinarySerializer::Deserialize<Scenes>(bytes);
  ASSERT_TRUE(general);
  EXPECT_EQ(general->at(2), two.at(1));

  // A text referred back to from a later record, as another writer may
  // share equal texts: the short way takes it, long or short.
  for (size_t length : {size_t{5}, size_t{200}, size_t{20000}}) {
    Scenes named{{1, Scene(1, std::string(length, 'n'))}, {2, Scene(2, "other")}};
    engine::nrbf::Graph again = BinarySerializer::ToGraph(type, &named);
    engine::nrbf::Object& first = *Pair(again, 0).values[1].object;
    engine::nrbf::Object& second = *Pair(again, 1).values[1].object;
    second.values[2] = first.values[2];  // name
    second.values[3] = first.values[2];  // apkName
    Scenes back;
    ASSERT_TRUE(engine::nrbf::ReadDirect(engine::nrbf::Write(again), type, &back)) << length;
    EXPECT_EQ(back.at(2).name, named.at(1).name) << length;
    EXPECT_EQ(back.at(2).apkName, named.at(1).name) << length;
    EXPECT_EQ(back.at(1), named.at(1)) << length;
  }

  // A repeated key is the general way's error.
  engine::nrbf::Graph repeated = BinarySerializer::ToGraph(type, &two);
  Pair(repeated, 1).values[0] = Pair(repeated, 0).values[0];
  bytes = engine::nrbf::Write(repeated);
  EXPECT_FALSE(engine::nrbf::ReadDirect(bytes, type, &direct));
  EXPECT_THROW(BinarySerializer::Deserialize<Scenes>(bytes), engine::nrbf::FormatError);

  // The same in the ordered map, which takes the pairs unchecked and checks
  // the keys once all are in: it is left empty and whole, and a load that
  // reads into it afterwards finds every key.
  {
    const auto& storedType = engine::reflect::TypeOf<StoredScenes>();
    StoredScenes stored{{1, Scene(1, "one")}, {2, Scene(2, "two")}};
    engine::nrbf::Graph twice = BinarySerializer::ToGraph(storedType, &stored);
    Pair(twice, 1).values[0] = Pair(twice, 0).values[0];
    bytes = engine::nrbf::Write(twice);
    StoredScenes into;
    EXPECT_FALSE(engine::nrbf::ReadDirect(bytes, storedType, &into));
    EXPECT_TRUE(into.empty());
    EXPECT_THROW(BinarySerializer::Deserialize<StoredScenes>(bytes), engine::nrbf::FormatError);
    ASSERT_TRUE(engine::nrbf::ReadDirect(BinarySerializer::Serialize(stored), storedType, &into));
    EXPECT_EQ(into, stored);
    EXPECT_EQ(into.at(2), stored.at(2));
    EXPECT_FALSE(into.contains(3));
    EXPECT_FALSE(into.emplace(1, Scene(9, "again")).second);
  }

  // Another root type is none, not an error.
  bytes = BinarySerializer::Serialize(std::map<int32_t, std::string>{{1, "one"}});
  EXPECT_FALSE(engine::nrbf::ReadDirect(bytes, type, &direct));
  EXPECT_FALSE(BinarySerializer::Deserialize<Scenes>(bytes));
}

TEST(NrbfDirectTest, DamagedStreamsAreGivenUpOrReadAsTheGraphReadsThem) {
  const auto& type = engine::reflect::TypeOf<Scenes>();
  Scenes scenes{{1, Scene(1, "one")}, {2, Scene(2, "")}, {3, Scene(3, std::nullopt, "u")}};
  const std::vector<uint8_t> good = BinarySerializer::Serialize(scenes);
  for (size_t size = 0; size < good.size(); ++size) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    Scenes direct;
    ASSERT_FALSE(engine::nrbf::ReadDirect(cut, type, &direct)) << "cut at " << size;
    EXPECT_THROW(BinarySerializer::Deserialize<Scenes>(cut), engine::nrbf::FormatError) << "cut at " << size;
  }
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t b : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x7f}, uint8_t{0xff}}) {
      std::vector<uint8_t> bad = good;
      bad[at] = b;
      Scenes direct;
      if (!engine::nrbf::ReadDirect(bad, type, &direct)) continue;
      // Taken the short way: the general way must read the same.
      Scenes general;
      auto read = engine::nrbf::Read(bad);
      ASSERT_TRUE(BinarySerializer::RootIs(read.graph, type)) << "byte " << at << " set to " << int(b);
      BinarySerializer::TakeFromGraph(read.graph, type, &general);
      EXPECT_EQ(direct, general) << "byte " << at << " set to " << int(b);
    }
  }
}

}  // namespace
