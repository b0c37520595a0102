// Damaged and hostile streams give a clear error, never a crash, a hang or a
// huge allocation; every record kind of an object graph is read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/stored_file_json.h"
#include "engine/nrbf/binary_serializer.h"
#include "engine/io/file_system.h"
#include "engine/nrbf/nrbf_reader.h"
#include "installer/state_info.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Fixture(const std::string& name) {
  return engine::fs::ReadAllBytes(std::string(SKYLOFT_TEST_FIXTURES) + "/stored-files/" + name);
}

// A small stream builder.
struct S {
  Bytes b;
  S& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  S& I32(int32_t v) {
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    b.insert(b.end(), raw, raw + 4);
    return *this;
  }
  S& Str(const std::string& s) {
    U8(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  S& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
};

std::string ErrorOf(const Bytes& bytes) {
  try {
    engine::nrbf::Read(bytes);
  } catch (const engine::nrbf::FormatError& e) {
    return e.what();
  }
  return "";
}

TEST(NrbfBadInputTest, EveryTruncationOfAFixtureIsAnError) {
  for (const char* name : {"scenes-3.data", "states-4.data", "dontagain-2.data"}) {
    Bytes whole = Fixture(name);
    for (size_t n = 0; n < whole.size(); ++n) {
      Bytes cut(whole.begin(), whole.begin() + n);
      ASSERT_NE(ErrorOf(cut), "") << name << " cut at " << n;
    }
  }
}

TEST(NrbfBadInputTest, MalformedStreamsNameTheirFault) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "ends early"},
      {"no header", S().U8(11).b, "header"},
      {"other version", S().U8(0).I32(1).I32(-1).I32(2).I32(0).U8(11).b, "version"},
      {"unknown record", S().Header().U8(99).b, "unknown record type 99"},
      {"method call", S().Header().U8(21).b, "method call"},
      {"string past the end", S().Header().U8(6).I32(1).U8(0x7f).U8('a').U8(11).b, "past the end"},
      {"endless length prefix", S().Header().U8(6).I32(1).U8(0xff).U8(0xff).U8(0xff).U8(0xff).U8(0xff).U8(1).b,
       "too long"},
      {"member count past the end", S().Header().U8(4).I32(1).Str("C").I32(0x7fffffff).U8(11).b, "past the end"},
      {"array length past the end", S().Header().U8(15).I32(1).I32(0x7fffffff).U8(8).U8(11).b, "past the end"},
      {"huge null array", S().Header().U8(16).I32(1).I32(0x7fffffff).U8(14).I32(0x7fffffff).U8(11).b,
       "more values than it can hold"},
      {"null run past the array", S().Header().U8(16).I32(1).I32(2).U8(13).U8(3).U8(11).b, "longer than"},
      {"rank out of range", S().Header().U8(7).I32(1).U8(0).I32(1000).b, "rank"},
      {"reference never resolved", S().Header().U8(16).I32(1).I32(1).U8(9).I32(42).U8(11).b,
       "object 42 that never appears"},
      {"root never appears", S().Header(5).U8(6).I32(1).Str("x").U8(11).b, "root object 5"},
      {"duplicate id", S().Header().U8(6).I32(1).Str("x").U8(6).I32(1).Str("y").U8(11).b, "appears twice"},
      {"unknown metadata", S().Header().U8(1).I32(1).I32(7).U8(11).b, "metadata 7"},
      {"unknown library", S().Header().U8(3).I32(1).Str("C").I32(0).I32(9).U8(11).b, "library 9"},
      {"unknown primitive", S().Header().U8(4).I32(1).Str("C").I32(1).Str("m").U8(0).U8(4).b, "primitive type 4"},
      {"member record at the top", S().Header().U8(9).I32(1).U8(11).b, "top level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error = ErrorOf(c.bytes);
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

TEST(NrbfBadInputTest, DeepNestingIsBounded) {
  // Classes nested inline, one inside the other, far deeper than any graph.
  S s;
  s.Header();
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) {
    s.U8(2).I32(i + 1).Str("N").I32(1).Str("m");  // system class, one untyped member
  }
  std::string error = ErrorOf(s.b);
  EXPECT_NE(error.find("nest too deeply"), std::string::npos) << error;
}

TEST(NrbfBadInputTest, ForwardReferencesAndTrailingBytesAreFine) {
  // Root object array refers to a string written after it; bytes after the
  // message end are not read.
  Bytes bytes = S().Header().U8(16).I32(1).I32(2).U8(9).I32(2).U8(10).U8(6).I32(2).Str("later").U8(11).U8(0xEE).b;
  auto read = engine::nrbf::Read(bytes);
  EXPECT_EQ(read.bytesRead, bytes.size() - 1);
  const engine::nrbf::Object* root = read.graph.root.object;
  ASSERT_EQ(root->values.size(), 2u);
  EXPECT_EQ(root->values[0].object->text, "later");
  EXPECT_TRUE(root->values[1].IsNull());
}

TEST(NrbfBadInputTest, TheAppsTypesAreRecognisedUnderAnyLibraryName) {
  // The state file as another build writes it: its library named otherwise,
  // inside the generic type names too.
  std::map<int32_t, skyloft::StateInfo> states = {{4, {skyloft::StateType::Installing, 0.75f, "e"}}};
  engine::nrbf::Graph graph = engine::BinarySerializer::ToGraph(engine::reflect::TypeOf<decltype(states)>(), &states);
  const std::string from = engine::kAppLibrary;
  const std::string to = "Skyloft.Other, Version=2.1.0.0, Culture=neutral, PublicKeyToken=null";
  auto rename = [&](std::string s) {
    for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
    return s;
  };
  for (auto& o : graph.objects) {
    o.Array().elementType.className = rename(o.Array().elementType.className);
    o.Array().elementType.library = rename(o.Array().elementType.library);
    if (!o.meta) continue;
    auto meta = std::make_shared<engine::nrbf::ClassMeta>(*o.meta);
    meta->name = rename(meta->name);
    meta->library = rename(meta->library);
    for (auto& t : meta->memberTypes) {
      t.className = rename(t.className);
      t.library = rename(t.library);
    }
    o.meta = graph.Keep(meta);
  }
  Bytes bytes = engine::nrbf::Write(graph);
  std::string text(bytes.begin(), bytes.end());
  ASSERT_EQ(text.find(from), std::string::npos);
  auto back = engine::BinarySerializer::Deserialize<decltype(states)>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, states);
}

}  // namespace

namespace {

TEST(NrbfBadInputTest, AValueTypeHoldingItselfCannotBeWrittenBack) {
  // Found by fuzzing: a damaged stream whose value type refers to itself
  // reads into a cyclic graph; writing it back is an error, not a stack
  // overflow.
  Bytes bytes = S().Header(1).U8(16).I32(1).I32(1).U8(9).I32(-2).U8(2).I32(-2).Str("V").I32(1).Str("self").U8(9).I32(-2).U8(11).b;
  auto read = engine::nrbf::Read(bytes);
  EXPECT_THROW(engine::nrbf::Write(read.graph), engine::nrbf::FormatError);
}

}  // namespace

namespace {

TEST(NrbfRecordsTest, EveryRecordOfAnObjectGraphIsRead) {
  // Root: a class with members and no types, in a library, holding a typed
  // primitive, a system class without types, a primitive array, a string
  // array with a run of nulls, a rectangular array and an object array.
  S s;
  s.Header(1);
  s.U8(12).I32(2).Str("Lib, Version=1.0.0.0");
  s.U8(3).I32(1).Str("Ns.Root").I32(6).Str("n").Str("sys").Str("ints").Str("texts").Str("grid").Str("objs").I32(2);
  s.U8(8).U8(6);  // n: a typed Double
  double d = 2.5;
  uint8_t raw[8];
  std::memcpy(raw, &d, 8);
  s.b.insert(s.b.end(), raw, raw + 8);
  s.U8(9).I32(3);   // sys: a reference, written later
  s.U8(9).I32(4);   // ints
  s.U8(9).I32(5);   // texts
  s.U8(9).I32(6);   // grid
  s.U8(9).I32(7);   // objs
  s.U8(2).I32(3).Str("System.Thing").I32(1).Str("flag").U8(8).U8(1).U8(1);           // untyped system class
  s.U8(15).I32(4).I32(3).U8(8).I32(10).I32(-20).I32(30);                              // Int32[3]
  s.U8(17).I32(5).I32(4).U8(6).I32(8).Str("a").U8(13).U8(2).U8(9).I32(8);             // string[4]: "a", null, null, ref
  s.U8(7).I32(6).U8(2).I32(2).I32(2).I32(2).U8(0).U8(11);                              // float[2,2]
  for (float f : {1.0f, 2.0f, 3.0f, 4.0f}) {
    std::memcpy(raw, &f, 4);
    s.b.insert(s.b.end(), raw, raw + 4);
  }
  s.U8(16).I32(7).I32(2).U8(10).U8(1).I32(9).I32(3);                                   // object[2]: null, Thing again
  s.U8(8).U8(1).U8(0);
  s.U8(11);

  auto read = engine::nrbf::Read(s.b);
  const engine::nrbf::Object* root = read.graph.root.object;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->meta->library, "Lib, Version=1.0.0.0");
  EXPECT_FALSE(root->meta->hasMemberTypes);
  auto json = MyFramework::StoredGraphToJson(read.graph);
  auto expected = nlohmann::ordered_json::parse(R"({"root": {"class": "Ns.Root", "members": {
      "n": 2.5,
      "sys": {"class": "System.Thing", "members": {"flag": true}},
      "ints": [10, -20, 30],
      "texts": ["a", null, null, "a"],
      "grid": [1.0, 2.0, 3.0, 4.0],
      "objs": [null, {"class": "System.Thing", "members": {"flag": false}}]}}})");
  EXPECT_EQ(json, expected);

  // What was read writes out and reads back to the same graph.
  auto again = engine::nrbf::Read(engine::nrbf::Write(read.graph));
  EXPECT_EQ(MyFramework::StoredGraphToJson(again.graph), expected);
}

}  // namespace
