// Reading the main app's catalogue text.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <optional>
#include <string>
#include <vector>

#include "installer/installer_data.h"
#include "installer/installer_data_stream.h"

namespace {

using skyloft::CatalogueError;
using skyloft::InfoForInstaller;
using skyloft::InstallerData;

TEST(CatalogueReaderTest, RecordsInTextOrderWithDefaultsAndUnknownMembersSkipped) {
  auto data = InstallerData::FromJson(R"({
    "installDic": {
      "1": {
        "30": {"type": 0, "id": 30, "name": "Zeta", "apkName": "z.apk", "packageName": "com.environment.z"},
        "4":  {"type": 1, "id": 4, "url": "https://cdn/x.apk", "extra": {"deep": [1, 2]}, "uid_md5": ""},
        "17": {"id": 17}
      },
      "0": {}
    },
    "other": true
  })");
  ASSERT_TRUE(data);
  ASSERT_EQ(data->installDic.size(), 2u);
  const auto& replacing = data->installDic.at(1);
  std::vector<int32_t> keys;
  for (const auto& [k, info] : replacing) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int32_t>{30, 4, 17}));  // text order, not sorted
  EXPECT_EQ(replacing.at(30).name, "Zeta");
  EXPECT_EQ(replacing.at(30).url, std::nullopt);  // absent: no text
  EXPECT_EQ(replacing.at(4).uid_md5, "");          // present and empty
  EXPECT_EQ(replacing.at(4).type, 1);
  EXPECT_EQ(replacing.at(17).type, 0);
  EXPECT_EQ(replacing.at(17).apkName, std::nullopt);
  EXPECT_TRUE(data->installDic.at(0).empty());
}

TEST(CatalogueReaderTest, RepeatedNamesKeepTheLastValueAtTheFirstOnesPlace) {
  auto data = InstallerData::FromJson(R"({
    "installDic": {"0": {"1": {"id": 1}}},
    "installDic": {
      "0": {"5": {"id": 5, "name": "first"}, "6": {"id": 6}, "5": {"id": 5, "name": "second"}},
      "1": {"9": {"id": 9}},
      "1": {"8": {"id": 8}}
    }
  })");
  ASSERT_TRUE(data);
  ASSERT_EQ(data->installDic.size(), 2u);
  std::vector<int32_t> keys;
  for (const auto& [k, info] : data->installDic.at(0)) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(data->installDic.at(0).at(5).name, "second");
  ASSERT_EQ(data->installDic.at(1).size(), 1u);
  EXPECT_EQ(data->installDic.at(1).begin()->first, 8);
}

TEST(CatalogueReaderTest, AnArrayOrObjectInAKnownMemberIsAnErrorAndInAnUnknownOneSkipped) {
  auto ok = InstallerData::FromJson(R"({"installDic": {"0": {"1": {"id": 1, "more": {"a": [1, {"b": 2}]}, "name": "n"}}}})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->installDic.at(0).at(1).name, "n");
  EXPECT_THROW(InstallerData::FromJson(R"({"installDic": {"0": {"1": {"name": ["x"]}}}})"), CatalogueError);
}

TEST(CatalogueReaderTest, NullIsNoDocumentAndAnEmptyObjectIsADocumentWithoutRecords) {
  EXPECT_FALSE(InstallerData::FromJson("null").has_value());
  EXPECT_FALSE(InstallerData::FromJson("  null \n").has_value());
  auto empty = InstallerData::FromJson("{}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->installDic.empty());
}

std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  s += "1";
  s += std::string(depth, '}');
  return s;
}

TEST(CatalogueReaderTest, TextsThatAreNotCataloguesAreClearErrors) {
  struct Case {
    std::string text;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"", "not JSON"},
      {"{\"installDic\": ", "not JSON"},
      {"[1, 2]", "array, not an object"},
      {"{\"installDic\": 5}", "\"installDic\" is a JSON number"},
      {"{\"installDic\": {\"one\": {}}}", "kind \"one\" is not a decimal integer"},
      {"{\"installDic\": {\"1.5\": {}}}", "not a decimal integer"},
      {"{\"installDic\": {\"4294967296\": {}}}", "outside 32 bits"},
      {"{\"installDic\": {\"0\": []}}", "kind \"0\" is a JSON array"},
      {"{\"installDic\": {\"0\": {\"x\": {}}}}", "key \"x\""},
      {"{\"installDic\": {\"0\": {\"1\": 7}}}", "record \"1\" of kind \"0\" is a JSON number"},
      {"{\"installDic\": {\"0\": {\"1\": {\"id\": \"1\"}}}}", "id"},
      {"{\"installDic\": {\"0\": {\"1\": {\"id\": 2147483648}}}}", "outside 32 bits"},
      {"{\"installDic\": {\"0\": {\"1\": {\"name\": 3}}}}", "name"},
      {std::string(100000, '[') + std::string(100000, ']'), "nests deeper"},
      {Nested(50000), "nests deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    try {
      InstallerData::FromJson(c.text);
      ADD_FAILURE() << "no error";
    } catch (const CatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}

// Records of kind 0 that the caller knows already are checked as fully as
// others but keep no texts; kind 1 is always read whole.
TEST(CatalogueReaderTest, KnownRecordsOfKindZeroKeepNoTexts) {
  const auto known = [](int32_t id) { return id == 2 || id == 7; };
  auto data = InstallerData::FromJson(R"({"installDic":{
    "0": {"1": {"id": 1, "name": "One"}, "2": {"type": 3, "id": 2, "name": "Two", "url": ""},
          "3": {"id": 7, "name": "first", "id": 3}},
    "1": {"2": {"id": 2, "name": "Two"}}}})",
                                      known);
  ASSERT_TRUE(data);
  const auto& adding = data->installDic.at(0);
  EXPECT_EQ(adding.at(1).name, "One");
  EXPECT_EQ(adding.at(2).id, 2);
  EXPECT_EQ(adding.at(2).type, 3);
  EXPECT_EQ(adding.at(2).name, std::nullopt);
  EXPECT_EQ(adding.at(2).url, std::nullopt);
  EXPECT_EQ(adding.at(3).name, "first");  // the last "id" counts: 3, not known
  EXPECT_EQ(data->installDic.at(1).at(2).name, "Two");
  // A known record with a wrong member is the same error as any other.
  EXPECT_THROW(InstallerData::FromJson(R"({"installDic":{"0":{"2":{"id":2,"type":"x"}}}})", known), CatalogueError);
  EXPECT_THROW(InstallerData::FromJson(R"({"installDic":{"0":{"2":{"id":2,"type":"x"}}}})"), CatalogueError);
}

// Reading in place gives what reading a copy gives, errors included, and
// leaves the text as it was.
TEST(CatalogueReaderTest, ReadingInPlaceMatchesReadingACopy) {
  const std::vector<std::string> texts = {
      R"({"installDic":{"0":{"5":{"id":5,"name":"Lake","url":""}},"1":{}}})",
      "null",
      R"({"installDic":{"0":{"5":{"id":"five"}}}})",
      R"({"installDic":{"0":{"5":{"id":5,"name":"Lake")",
  };
  for (const auto& original : texts) {
    SCOPED_TRACE(original);
    std::string text = original;
    std::optional<InstallerData> copy, inPlace;
    std::string copyError, inPlaceError;
    try {
      copy = InstallerData::FromJson(original);
    } catch (const CatalogueError& e) {
      copyError = e.what();
    }
    try {
      inPlace = InstallerData::FromJsonInPlace(text);
    } catch (const CatalogueError& e) {
      inPlaceError = e.what();
    }
    EXPECT_EQ(text, original);
    EXPECT_EQ(inPlaceError, copyError);
    ASSERT_EQ(inPlace.has_value(), copy.has_value());
    if (copy) {
      EXPECT_TRUE(inPlace->installDic == copy->installDic);
    }
  }
}

// A caller with no use for the records it knows has them left out and
// counted: what is left is what the plain read gives less the known
// records. Where the keys of kind 0 repeat, which record a key ends with
// depends on the ones left out: then they are kept bare, as the plain read
// keeps them, and none is counted.
TEST(CatalogueReaderTest, KnownRecordsOfKindZeroCanBeLeftOutAndCounted) {
  const auto known = [](int32_t id) { return id == 2 || id == 7; };
  struct Case {
    const char* what;
    std::string text;
    std::vector<int32_t> keys;  // of kind 0, in order
    size_t leftOut;
  };
  const std::vector<Case> cases = {
      {"known ones go, the rest keep their order and texts",
       R"({"installDic":{"0":{"9":{"id":9,"name":"Nine"},"2":{"id":2,"name":"Two"},"1":{"id":1},)"
       R"("7":{"id":7},"3":{"id":7,"name":"x","id":3}},"1":{"2":{"id":2,"name":"Two"}}}})",
       {9, 1, 3}, 2},
      {"every record known", R"({"installDic":{"0":{"2":{"id":2},"7":{"id":7}}}})", {}, 2},
      {"the last of a repeated kind counts",
       R"({"installDic":{"0":{"2":{"id":2}},"0":{"7":{"id":7},"8":{"id":8}}}})", {8}, 1},
      {"the last of a repeated installDic counts",
       R"({"installDic":{"0":{"2":{"id":2}}},"installDic":{"0":{"5":{"id":5}}}})", {5}, 0},
      {"a repeated key whose first record is known", R"({"installDic":{"0":{"4":{"id":2},"5":{"id":5},"4":{"id":4}}}})",
       {4, 5}, 0},
      {"a repeated key whose last record is known", R"({"installDic":{"0":{"4":{"id":4},"4":{"id":7},"6":{"id":6}}}})",
       {4, 6}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text;
    size_t leftOut = 99;
    auto data = InstallerData::FromJsonInPlace(text, known, leftOut);
    ASSERT_TRUE(data);
    EXPECT_EQ(leftOut, c.leftOut);
    const auto plain = InstallerData::FromJson(c.text, known);
    std::vector<int32_t> keys;
    for (const auto& [key, info] : data->installDic.at(0)) {
      keys.push_back(key);
      EXPECT_EQ(info, plain->installDic.at(0).at(key)) << key;
    }
    EXPECT_EQ(keys, c.keys);
    if (leftOut == 0) {
      EXPECT_TRUE(data->installDic == plain->installDic);
    }
    // Kind 1 is never left out.
    if (plain->installDic.contains(1)) {
      EXPECT_TRUE(data->installDic.at(1) == plain->installDic.at(1));
    }
  }
  // A known record with a wrong member is still an error.
  std::string wrong = R"({"installDic":{"0":{"2":{"id":2,"type":"x"}}}})";
  size_t leftOut = 0;
  EXPECT_THROW(InstallerData::FromJsonInPlace(wrong, known, leftOut), CatalogueError);
}

// Reads `text` with the one-pass reader alone; false when it leaves the
// text to the thorough reader.
bool ReadInOnePass(const std::string& text, std::optional<InstallerData>& out,
                   const InstallerData::KnownId& known = {}) {
  std::string padded = text;
  padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  return skyloft::catalogue_stream::Read(padded.data(), text.size(), padded.capacity(), known, out);
}

// The one-pass reader reads what a device publishes, however it is spaced
// or escaped, and gives what the member rules say.
TEST(CatalogueReaderTest, PlainCataloguesAreReadInOnePassWithEscapesSpacingAndRepeatedMembers) {
  struct Case {
    const char* what;
    std::string text;
    InfoForInstaller expected;  // the record of kind 0, key 1
  };
  auto record = [](int32_t type, std::optional<std::string> name, std::optional<std::string> url) {
    InfoForInstaller info;
    info.type = type;
    info.id = 1;
    info.name = std::move(name);
    info.url = std::move(url);
    return info;
  };
  const std::vector<Case> cases = {
      {"escapes in names and values",
       R"({"installDic":{"0":{"1":{"i\u0064":1,"n\u0061me":"a\"b\\c\u00e9\n","url":"\/x"}}}})",
       record(0, "a\"b\\c\xc3\xa9\n", "/x")},
      {"spacing everywhere",
       " {\n \"installDic\" : { \"0\" :\t{ \"1\" : { \"id\" : 1 , \"name\" : \"n\" \r\n, \"type\":2 } } } } \n",
       record(2, "n", std::nullopt)},
      {"the last of a repeated member counts, null included",
       R"({"installDic":{"0":{"1":{"id":1,"name":"a","name":null,"url":null,"url":"u","type":1,"type":3}}}})",
       record(3, std::nullopt, "u")},
      {"empty texts stay apart from missing ones", R"({"installDic":{"0":{"1":{"id":1,"name":""}}}})",
       record(0, "", std::nullopt)},
      {"unknown members of any shape are skipped",
       R"({"x":[1,{"y":[true,false,null,-1.5e3,18446744073709551615]}],"installDic":{"0":{"1":{"id":1,"more":{"a":[[],{}]},"name":"n"}}},"z":"\u2603"})",
       record(0, "n", std::nullopt)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<InstallerData> data;
    ASSERT_TRUE(ReadInOnePass(c.text, data));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->installDic.at(0).at(1), c.expected);
    // The public reader gives the same.
    auto again = InstallerData::FromJson(c.text);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->installDic.at(0).at(1), c.expected);
  }
}

// Whatever the one pass does not check as it reads is left to the thorough
// reader: a fault anywhere, also in a member that is skipped or a record
// whose texts are not kept, is the error it always was.
TEST(CatalogueReaderTest, FaultsAnywhereInTheTextAreTheThoroughReadersErrors) {
  const auto known = [](int32_t id) { return id == 1; };
  struct Case {
    const char* what;
    std::string text;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"a missing comma in a skipped array", R"({"installDic":{"0":{"1":{"id":1,"extra":[1 2]}}}})", "not JSON"},
      {"a broken word in a skipped member", R"({"installDic":{"0":{"1":{"id":1,"extra":tru}}}})", "not JSON"},
      {"null misspelt", R"({"installDic":{"0":{"1":{"id":1,"extra":nul}}}})", "not JSON"},
      {"a leading zero in a skipped number", R"({"installDic":{"0":{"1":{"id":1,"extra":01}}}})", "not JSON"},
      {"a bracket closing a brace", R"({"installDic":{"0":{"1":{"id":1,"extra":[1}}}})", "not JSON"},
      {"a trailing comma", R"({"installDic":{"0":{"1":{"id":1,"url":"x",}}}})", "not JSON"},
      {"a bad escape in a text not kept", R"({"installDic":{"0":{"1":{"id":1,"name":"\q"}}}})", "not JSON"},
      {"a bad escape in a skipped name", R"({"other":{"\q":1},"installDic":{}})", "not JSON"},
      {"text after the document", R"({"installDic":{}} {})", "not JSON"},
      {"a brace too many", R"({"installDic":{}}})", "not JSON"},
      {"an unclosed document", R"({"installDic":{"0":{"1":{"id":1})", "not JSON"},
      {"a number where a record goes", R"({"installDic":{"0":{"1":7}}})", "record \"1\" of kind \"0\" is a JSON number"},
      {"a wrong type in a known record", R"({"installDic":{"0":{"1":{"id":1,"type":"x"}}}})", "type"},
      {"a colon after a text, with a brace too many",
       R"({"installDic":{"1":{"1":{"id":1,"apkName":"a.apk","url":"":}}}}})", "not JSON"},
      {"a colon after a text of a record not kept", R"({"installDic":{"0":{"1":{"id":1,"name":"n":}}}})", "not JSON"},
      {"a second value after a text", R"({"installDic":{"0":{"5":{"id":5,"name":"n" "m"}}}})", "not JSON"},
      {"an id with more digits than a double holds", R"({"installDic":{"0":{"1":{"id":104445555555555.4444}}}})",
       "expected an integer"},
      {"a type that is a fraction", R"({"installDic":{"0":{"1":{"id":1,"type":0.5}}}})", "expected an integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<InstallerData> data;
    EXPECT_FALSE(ReadInOnePass(c.text, data, known));
    EXPECT_FALSE(data.has_value());
    try {
      InstallerData::FromJson(c.text, known);
      ADD_FAILURE() << "no error";
    } catch (const CatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}

// A whole number written as a decimal is a valid integer to the thorough
// reader; the one pass leaves every decimal to it, as its own parse of long
// ones is not exact.
TEST(CatalogueReaderTest, DecimalsInRecordsAreReadAsTheThoroughReaderReadsThem) {
  const std::string text = R"({"installDic":{"0":{"1":{"id":5.0,"type":1e0,"extra":104445555555555.4444}}}})";
  std::optional<InstallerData> data;
  EXPECT_FALSE(ReadInOnePass(text, data));
  auto read = InstallerData::FromJson(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->installDic.at(0).at(1).id, 5);
  EXPECT_EQ(read->installDic.at(0).at(1).type, 1);
}

// Room for a kind's records is guessed from the size of its first records:
// records that then turn out smaller, or a kind followed by much more text,
// still read whole.
TEST(CatalogueReaderTest, KindsWhoseRecordsChangeSizeReadWhole) {
  auto records = [](int from, int count, const std::string& extra) {
    std::string text;
    for (int id = from; id < from + count; ++id) {
      if (id > from) text += ',';
      text += "\"" + std::to_string(id) + "\":{\"id\":" + std::to_string(id) + extra + "}";
    }
    return text;
  };
  const std::string padding = ",\"notes\":\"" + std::string(400, 'x') + "\"";
  struct Case {
    const char* what;
    std::string text;
    size_t kindZero, kindOne;
  };
  const std::vector<Case> cases = {
      {"large records first, then many small ones",
       R"({"installDic":{"0":{)" + records(1, 2000, padding) + "," + records(2001, 30000, "") + "}}}", 32000, 0},
      {"a small kind, then a large one",
       R"({"installDic":{"0":{)" + records(1, 1500, "") + R"(},"1":{)" + records(1, 20000, padding) + "}}}", 1500,
       20000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<InstallerData> data;
    ASSERT_TRUE(ReadInOnePass(c.text, data));
    EXPECT_EQ(data->installDic.at(0).size(), c.kindZero);
    for (int id : {1, 1000, 1999, 2000, 2001, 31999, 32000}) {
      if (static_cast<size_t>(id) <= c.kindZero) {
        EXPECT_EQ(data->installDic.at(0).at(id).id, id);
      }
    }
    if (c.kindOne) {
      EXPECT_EQ(data->installDic.at(1).size(), c.kindOne);
    }
  }
}

// A catalogue whose parser is not kept (over 32 MiB of text): the index
// behind the walk is given back as the records go by. Every record still
// reads as written, a kind after the large one too, and a fault at the very
// end still sends the text to the thorough reader.
TEST(CatalogueReaderTest, ALargeCatalogueReadsWholeWhileItsIndexIsGivenBack) {
  constexpr int kCount = 220'000;  // about 37 MB of text
  auto recordText = [](int id) {
    const std::string n = std::to_string(id);
    return "\"" + n + "\":{\"type\":0,\"id\":" + n + ",\"name\":\"Environment " + n + "\",\"apkName\":\"package" + n +
           ".apk\",\"packageName\":\"com.environment.package" + n + "\",\"uid_md5\":\"9f86d081884c7d65\",\"url\":\"\"}";
  };
  std::string text = R"({"installDic":{"0":{)";
  for (int i = 0; i < kCount; ++i) {
    if (i > 0) text += ',';
    // Not in id order, and now and then a member of a shape that is skipped.
    const int id = static_cast<int>((int64_t(i) * 7919) % kCount) + 1;
    text += recordText(id);
    if (i % 1000 == 999) {
      text.pop_back();
      text += R"(,"extra":{"a":[1,[2,{"b":null}]],"c":"\u00e9"}})";
    }
  }
  text += R"(},"1":{"7":{"type":1,"id":7,"url":"https://cdn/seven.apk"}}},"after":[true,false]})";
  ASSERT_GT(text.size(), size_t(34) << 20);

  std::optional<InstallerData> data;
  ASSERT_TRUE(ReadInOnePass(text, data));
  ASSERT_TRUE(data);
  const auto& records = data->installDic.at(0);
  ASSERT_EQ(records.size(), static_cast<size_t>(kCount));
  int wrong = 0;
  for (const auto& [key, info] : records) {
    const std::string n = std::to_string(key);
    const bool right = info.id == key && info.type == 0 && info.name == "Environment " + n &&
                       info.apkName == "package" + n + ".apk" && info.packageName == "com.environment.package" + n &&
                       info.uid_md5 == "9f86d081884c7d65" && info.url == "";
    if (!right && ++wrong <= 3) ADD_FAILURE() << "record " << key << " reads wrong";
  }
  EXPECT_EQ(wrong, 0);
  ASSERT_EQ(data->installDic.at(1).size(), 1u);
  EXPECT_EQ(data->installDic.at(1).at(7).url, "https://cdn/seven.apk");

  // A brace too many at the end: the one pass notices it after most of its
  // index is gone, and the thorough reader gives its error.
  const std::string broken = text + "}";
  std::optional<InstallerData> none;
  EXPECT_FALSE(ReadInOnePass(broken, none));
  EXPECT_FALSE(none.has_value());
}

}  // namespace
