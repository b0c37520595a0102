// The JSON and XML stores on real files.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "data/json_data_mgr.h"
#include "data/serializer_dictionary.h"
#include "data/xml_data_mgr.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "support/engine_test.h"

namespace text_stores {

// The number and the position of High differ, so a writer that stored the position would not go
// unnoticed.
enum class Level : int32_t { Low = 0, High = 2 };
SKYLOFT_REFLECT_ENUM(Level, "Stores.Level", Low, High)

struct Item {
  int32_t id = 0;
  std::optional<std::string> label;
};
SKYLOFT_REFLECT(Item, "Stores.Item", id, label)

struct Doc {
  // A title that was not set is an empty text, while label and after start out missing; the tests
  // rely on this difference.
  std::optional<std::string> title = std::string();
  int32_t count = 0;
  float ratio = 0;
  bool on = false;
  Level level = Level::Low;
  std::vector<Item> items;
  MyFramework::SerializerDictionary<int32_t, std::string> names;
  std::optional<std::string> after;  // read after the dictionary
};
SKYLOFT_REFLECT(Doc, "Stores.Doc", title, count, ratio, on, level, items, names, after)

}  // namespace text_stores

namespace {

using text_stores::Doc;
using MyFramework::JsonDataMgr;
using MyFramework::JsonType;
using MyFramework::XmlDataMgr;

// The values are picked to strain the writers: characters that need escaping, a non-ASCII letter,
// a float without an exact form, one missing label, and dictionary keys added as 7 then 3 so that
// sorting would show.
Doc Sample() {
  Doc d;
  d.title = "Quote \" backslash \\ and é";
  d.count = 42;
  d.ratio = 0.1f;
  d.on = true;
  d.level = text_stores::Level::High;
  d.items = {{1, "one"}, {2, std::nullopt}};
  d.names.emplace(7, "seven");
  d.names.emplace(3, "three");
  d.after = "tail";
  return d;
}

void ExpectSame(const Doc& a, const Doc& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.ratio, b.ratio);
  EXPECT_EQ(a.on, b.on);
  EXPECT_EQ(a.level, b.level);
  // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test goes
  // on.
  ASSERT_EQ(a.items.size(), b.items.size());
  for (size_t i = 0; i < a.items.size(); ++i) {
    EXPECT_EQ(a.items[i].id, b.items[i].id);
    EXPECT_EQ(a.items[i].label, b.items[i].label);
  }
  EXPECT_TRUE(a.names == b.names);
  EXPECT_EQ(a.after, b.after);
}

class TextStoresTest : public skyloft::testing::EngineTest {
 protected:
  // Gives the streaming folder its own temporary directory, apart from the data folder, so a test
  // can tell which of the two a document came from.
  void SetUp() override {
    EngineTest::SetUp();
    streaming = skyloft::testing::MakeTempDir("skyloft-streaming");
    engine::Paths::SetStreamingAssetsPath(streaming);
  }
  void TearDown() override {
    skyloft::testing::RemoveTree(streaming);
    EngineTest::TearDown();
  }
  std::string streaming;
};

TEST_F(TextStoresTest, JsonRoundTripWithMarkAndNonAsciiAsItself) {
  for (JsonType type : {JsonType::BuiltIn, JsonType::Mapper}) {
    SCOPED_TRACE(static_cast<int>(type));
    // No file exists yet, and a missing one gives an empty result instead of an error. This holds
    // for the second writer only because the file is removed at the end of each pass.
    EXPECT_FALSE(JsonDataMgr::Instance().LoadData<Doc>("doc", type));
    Doc d = Sample();
    JsonDataMgr::Instance().SaveData("doc", d, type);
    std::string text = engine::fs::ReadAllText(dataDir + "/User/doc.json");
    // The three bytes are the UTF-8 byte order mark, which the loader has to skip before parsing.
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(text.find("é"), std::string::npos);
    EXPECT_EQ(text.find("\\u00e9"), std::string::npos);
    EXPECT_NE(text.find("\\\""), std::string::npos);
    auto back = JsonDataMgr::Instance().LoadData<Doc>("doc", type);
    ASSERT_TRUE(back);
    // The built-in writer turns a missing label into "", so the expected document is adjusted
    // after saving. The mapper keeps it missing.
    if (type == JsonType::BuiltIn) d.items[1].label = "";  // no missing texts in that writer
    ExpectSame(*back, d);
    std::remove((dataDir + "/User/doc.json").c_str());
  }
}

TEST_F(TextStoresTest, JsonWithoutMarkAndBadJson) {
  engine::fs::CreateDirectories(dataDir + "/User");
  // Covers three things at once: a file without the mark, a member the type does not have, and
  // fields the file leaves out.
  engine::fs::WriteAllText(dataDir + "/User/plain.json", R"({"count": 5, "unknown": [1]})");
  EXPECT_EQ(JsonDataMgr::Instance().LoadData<Doc>("plain")->count, 5);
  engine::fs::WriteAllText(dataDir + "/User/bad.json", "{\"count\": ");
  EXPECT_THROW(JsonDataMgr::Instance().LoadData<Doc>("bad"), nlohmann::json::parse_error);
  // Well-formed JSON with the wrong kind of value gives a different exception from the cut-off
  // text above, so callers can tell the two apart.
  engine::fs::WriteAllText(dataDir + "/User/wrong.json", R"({"count": "five"})");
  EXPECT_THROW(JsonDataMgr::Instance().LoadData<Doc>("wrong"), engine::reflect::JsonValueError);
}

TEST_F(TextStoresTest, XmlRoundTripInTheSerializersConventions) {
  Doc d = Sample();
  XmlDataMgr::Instance().SaveData(d, "doc");
  std::string text = engine::fs::ReadAllText(dataDir + "/doc.xml");
  // rfind with position 0 can match only at the start, so this tests that the declaration is the
  // very first thing in the file, with no mark before it.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
  // The space after the name means that the root element carries attributes.
  EXPECT_NE(text.find("<Doc "), std::string::npos);
  EXPECT_NE(text.find("<level>High</level>"), std::string::npos);
  EXPECT_NE(text.find("<on>true</on>"), std::string::npos);
  EXPECT_NE(text.find("<ratio>0.1</ratio>"), std::string::npos);
  ExpectSame(XmlDataMgr::Instance().LoadData<Doc>("doc"), d);

  // Parsed again with pugixml to look at the dictionary's layout: keys and values alternate as
  // direct children, each named after its type, with no element around a pair. 7 before 3 shows
  // that insertion order is kept.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(text.c_str()));
  pugi::xml_node names = doc.child("Doc").child("names");
  std::vector<std::string> children;
  for (pugi::xml_node c : names.children()) children.push_back(std::string(c.name()) + "=" + c.child_value());
  EXPECT_EQ(children, (std::vector<std::string>{"int=7", "string=seven", "int=3", "string=three"}));
}

TEST_F(TextStoresTest, XmlEmptyDictionaryAndTheFieldsAfterIt) {
  Doc d;
  d.after = "still read";
  XmlDataMgr::Instance().SaveData(d, "empty");
  std::string text = engine::fs::ReadAllText(dataDir + "/empty.xml");
  // An empty dictionary is a single self-closing element. The reader must step past it without
  // taking the next field along, which is why after is checked below.
  EXPECT_NE(text.find("<names />"), std::string::npos) << text;
  Doc back = XmlDataMgr::Instance().LoadData<Doc>("empty");
  EXPECT_TRUE(back.names.empty());
  EXPECT_EQ(back.after, "still read");
}

TEST_F(TextStoresTest, XmlFallsBackToStreamingAssetsThenToADefault) {
  Doc fallback;
  fallback.count = 9;
  XmlDataMgr::Instance().SaveData(fallback, "shared");
  // Saving writes to the data folder, so the file is moved to leave a copy in the streaming folder
  // only. The next load can find it nowhere else.
  std::rename((dataDir + "/shared.xml").c_str(), (streaming + "/shared.xml").c_str());
  EXPECT_EQ(XmlDataMgr::Instance().LoadData<Doc>("shared").count, 9);
  Doc mine;
  mine.count = 1;
  XmlDataMgr::Instance().SaveData(mine, "shared");
  EXPECT_EQ(XmlDataMgr::Instance().LoadData<Doc>("shared").count, 1);  // the persistent copy wins
  // A document found in neither folder loads as a default one, unlike the JSON store, which
  // returns an empty result.
  EXPECT_EQ(XmlDataMgr::Instance().LoadData<Doc>("nowhere").count, 0);
  auto untyped = XmlDataMgr::Instance().LoadData(engine::reflect::InfoOf<Doc>(), "nowhere");
  EXPECT_EQ(static_cast<Doc*>(untyped.get())->title, "");
}

TEST_F(TextStoresTest, XmlErrors) {
  // Each broken document is paired with a piece of the message it must produce, so an error raised
  // for another reason does not pass.
  struct Case {
    const char* xml;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"<Doc><count>1</count>", "not well-formed"},
      {"<Other/>", "holds a Other"},
      {"<Doc><count>x</count></Doc>", "not an integer"},
      {"<Doc><count>99999999999</count></Doc>", "out of range"},
      {"<Doc><names><int>1</int><string>a</string><int>1</int><string>b</string></names></Doc>", "repeated key"},
      {"<Doc><names><int>1</int></names></Doc>", "without a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    engine::fs::WriteAllText(dataDir + "/bad.xml", c.xml);
    try {
      XmlDataMgr::Instance().LoadData<Doc>("bad");
      // Reached only when the load did not throw. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const MyFramework::xml::XmlValueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
  // Writing into a folder that does not exist fails; the folder is not made.
  engine::Paths::SetPersistentDataPath(dataDir + "/missing");
  // The store does not create its folder, so the write has to fail and must leave no folder
  // behind. The path is set back afterwards because it is shared state.
  EXPECT_THROW(XmlDataMgr::Instance().SaveData(Doc{}, "x"), std::runtime_error);
  EXPECT_FALSE(engine::fs::DirectoryExists(dataDir + "/missing"));
  engine::Paths::SetPersistentDataPath(dataDir);
}

}  // namespace
