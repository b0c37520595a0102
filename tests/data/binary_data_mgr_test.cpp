// The binary store on real files in a temporary persistent data folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cstring>
#include <map>

#include "core/cache_files.h"
#include "data/binary_data_mgr.h"
#include "engine/io/file_system.h"
#include "installer/info_for_installer.h"
#include "installer/state_info.h"
#include "support/engine_test.h"

namespace tables {

// A table row is read field by field in the order listed in SKYLOFT_REFLECT, with the C++ type of
// each field choosing its encoding. The rows built by Table::Item must follow the same order.
struct ItemInfo {
  int32_t id = 0;
  float weight = 0;
  bool rare = false;
  std::optional<std::string> name;
  int64_t untouched = 77;  // no table encoding: takes no bytes
  std::string label;
};
SKYLOFT_REFLECT(ItemInfo, "Tables.ItemInfo", id, weight, rare, name, untouched, label)

struct ItemData : MyFramework::IData {
  // Rows are keyed by one of their own fields, which the table file names, so the key type here
  // has to fit that field.
  std::map<int32_t, ItemInfo> dataDic;
};
SKYLOFT_REFLECT(ItemData, "Tables.ItemData", dataDic)
SKYLOFT_TABLE_CONTAINER(ItemData)

struct Point {
  // Has JSON conversions but no SKYLOFT_REFLECT entry, which makes it the value that the binary
  // store cannot write.
  float x = 0, y = 0;
};
// Stored as an array by position, so {2, 3} becomes [2.0, 3.0] and the reader must take x first.
inline void to_json(nlohmann::json& j, const Point& p) { j = {p.x, p.y}; }
inline void from_json(const nlohmann::json& j, Point& p) { p = {j.at(0).get<float>(), j.at(1).get<float>()}; }

// One text per row, which serves as the key as well, so the damaged tables below can be written in
// a few bytes.
struct ZoneInfo {
  std::string code;
};
SKYLOFT_REFLECT(ZoneInfo, "Tables.ZoneInfo", code)
struct ZoneData : MyFramework::IData {
  std::map<std::string, ZoneInfo> dataDic;
};
SKYLOFT_REFLECT(ZoneData, "Tables.ZoneData", dataDic)
SKYLOFT_TABLE_CONTAINER(ZoneData)

}  // namespace tables

namespace {

using MyFramework::BinaryDataMgr;
using Scenes = std::map<int32_t, skyloft::InfoForInstaller>;
using States = std::map<int32_t, skyloft::StateInfo>;

class BinaryDataMgrTest : public skyloft::testing::EngineTest {
 protected:
  void TearDown() override {
    // The list of tables is shared state outside the fixture; left filled, it would decide what
    // Init loads in a later test.
    skyloft::InitDataConfig::dataConfig().clear();
    EngineTest::TearDown();
  }
  BinaryDataMgr& Store() { return BinaryDataMgr::Instance(); }
};

Scenes SomeScenes(int n) {
  Scenes s;
  // Key, id and name go together: n = 3 gives keys 0 to 2 named n0 to n2. The last member stays
  // without a value, so the round trip covers a missing text too.
  for (int i = 0; i < n; ++i) s[i] = skyloft::InfoForInstaller{0, i, "n" + std::to_string(i), "a.apk", "p", "", std::nullopt};
  return s;
}

TEST_F(BinaryDataMgrTest, SavesAndLoadsUnderTheUserFolder) {
  // A missing file is an empty result and not an error, unlike a damaged one.
  EXPECT_FALSE(Store().LoadData<Scenes>("SceneDic"));
  EXPECT_FALSE(engine::fs::DirectoryExists(dataDir + "/User"));  // loading creates nothing

  Scenes scenes = SomeScenes(3);
  Store().SaveData("SceneDic", scenes);
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/User/SceneDic.data"));
  EXPECT_EQ(BinaryDataMgr::SAVE_PATH(), dataDir + "/User/");
  EXPECT_EQ(BinaryDataMgr::Init_Path(), dataDir + "/Data/");
  auto back = Store().LoadData<Scenes>("SceneDic");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, scenes);

  // A root of another type is none; the untyped load gives the graph.
  EXPECT_FALSE(Store().LoadData<States>("SceneDic"));
  auto graph = Store().LoadData("SceneDic");
  ASSERT_TRUE(graph);
  EXPECT_NE(graph->root.object->meta->name.find("InfoForInstaller"), std::string::npos);
}

TEST_F(BinaryDataMgrTest, ASmallerSaveOverALargerFileLeavesExactlyTheNewBytes) {
  Store().SaveData("SceneDic", SomeScenes(50));
  Scenes small = SomeScenes(1);
  Store().SaveData(small, "SceneDic");  // the value-first order as well
  // Comparing whole files catches a tail of the 50 records left behind by writing over the old
  // file without shortening it; a reader might not notice such a tail.
  EXPECT_EQ(engine::fs::ReadAllBytes(dataDir + "/User/SceneDic.data"), engine::BinarySerializer::Serialize(small));
  EXPECT_EQ(*Store().LoadData<Scenes>("SceneDic"), small);
  // Nothing else is left in the folder.
  EXPECT_EQ(engine::fs::ListFiles(dataDir + "/User").size(), 1u);
}

TEST_F(BinaryDataMgrTest, ASaveReplacesTheFileOnlyWhenItsBytesWouldChange) {
  const std::string path = dataDir + "/User/SceneDic.data";
  // Writing into an existing file keeps its inode, while moving a new file over the name brings
  // another one. The number therefore tells whether a save replaced the file.
  auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
  };
  Scenes scenes = SomeScenes(3);
  Store().SaveData("SceneDic", scenes);
  const auto first = inode();

  // The same value again: the file stays the one written first.
  Store().SaveData("SceneDic", scenes);
  EXPECT_EQ(inode(), first);

  // Same length, other bytes; then a file holding the bytes and more; then
  // one holding fewer: each is replaced by exactly the new bytes.
  scenes[1].name = "m1";
  const auto bytes = engine::BinarySerializer::Serialize(scenes);
  // The empty entry means leaving the disk as it is, with the earlier save that still says n1. The
  // others are the new bytes plus one zero byte, and the new bytes without their last one.
  std::vector<std::vector<uint8_t>> onDisk = {{}, bytes, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)};
  onDisk[1].push_back(0);
  for (const auto& before : onDisk) {
    if (!before.empty()) engine::fs::WriteAllBytes(path, before);
    // Taken after the file has been prepared, so that only the save itself can account for a
    // change.
    const auto was = inode();
    Store().SaveData("SceneDic", scenes);
    EXPECT_NE(inode(), was);
    EXPECT_EQ(engine::fs::ReadAllBytes(path), bytes);
  }
}

TEST_F(BinaryDataMgrTest, AFailedSaveKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
  // A value without a stored form fails before anything is written.
  Store().SaveData("Odd", States{{1, {}}});
  // The earlier content is kept in memory, since the failing save aims at the same name.
  auto before = engine::fs::ReadAllBytes(dataDir + "/User/Odd.data");
  std::map<int32_t, tables::Point> odd = {{1, {2, 3}}};
  EXPECT_THROW(Store().SaveData("Odd", odd), engine::nrbf::FormatError);
  EXPECT_EQ(engine::fs::ReadAllBytes(dataDir + "/User/Odd.data"), before);

  // A file that cannot be replaced is an error, and no temporary file stays.
  engine::fs::CreateDirectories(dataDir + "/User/Blocked.data");
  EXPECT_THROW(Store().SaveData("Blocked", States{{1, {}}}), std::runtime_error);
  // The listing names files only, so the folder Blocked.data does not appear in it.
  EXPECT_EQ(engine::fs::ListFiles(dataDir + "/User"), std::vector<std::string>{dataDir + "/User/Odd.data"});
}

TEST_F(BinaryDataMgrTest, ASaveRemovesWhatKilledSavesOfThatFileLeftBehind) {
  const std::string dir = dataDir + "/User/";
  // Names a killed save of SceneDic.data leaves, and names it does not.
  const std::vector<std::string> leftovers = {"SceneDic.data.tmp0", "SceneDic.data.tmp123456", "SceneDic.data.tmp42"};
  // Each name misses that form in one way: no digits, a letter or sign among them, something after
  // or before, another store's file, other letter case, or no .data part.
  const std::vector<std::string> others = {"SceneDic.data.tmp",     "SceneDic.data.tmp12a", "SceneDic.data.tmp-1",
                                           "SceneDic.data.tmp1.bak", "xSceneDic.data.tmp1", "StateDic.data.tmp77",
                                           "SceneDic.data.TMP1",    "SceneDic.tmp1"};
  Scenes scenes = SomeScenes(2);
  // Both a save that replaces the file and one that finds it unchanged.
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save);
    engine::fs::CreateDirectories(dir);
    for (const auto& name : leftovers) engine::fs::WriteAllText(dir + name, "partial");
    for (const auto& name : others) engine::fs::WriteAllText(dir + name, "keep");
    Store().SaveData("SceneDic", scenes);
    for (const auto& name : leftovers) EXPECT_FALSE(engine::fs::FileExists(dir + name)) << name;
    for (const auto& name : others) EXPECT_EQ(engine::fs::ReadAllText(dir + name), "keep") << name;
    EXPECT_EQ(*Store().LoadData<Scenes>("SceneDic"), scenes);
  }
  // A folder of that form is not a file a save left: it stays.
  engine::fs::CreateDirectories(dir + "SceneDic.data.tmp9");
  // A changed name forces a real replacement, so the folder is met on the writing path.
  scenes[0].name = "changed";
  Store().SaveData("SceneDic", scenes);
  EXPECT_TRUE(engine::fs::DirectoryExists(dir + "SceneDic.data.tmp9"));
  // The eight kept files and SceneDic.data make 9; the folder is not counted.
  EXPECT_EQ(engine::fs::ListFiles(dir).size(), others.size() + 1);
}

TEST_F(BinaryDataMgrTest, ADamagedFileIsAnErrorToTheCaller) {
  engine::fs::CreateDirectories(dataDir + "/User");
  engine::fs::WriteAllText(dataDir + "/User/StateDic.data", "not a stream");
  // Throwing keeps damage apart from a missing file, which a caller may take as a first start.
  EXPECT_THROW(Store().LoadData<States>("StateDic"), engine::nrbf::FormatError);
}

// Table files.
struct Table {
  // Collects the bytes of a table file. Every method returns the object itself, so that a file can
  // be written as one chain in the order in which it is read.
  std::vector<uint8_t> b;
  Table& I32(int32_t v) {
    uint8_t raw[4];
    // Copies the number in the byte order of the machine running the test.
    std::memcpy(raw, &v, 4);
    b.insert(b.end(), raw, raw + 4);
    return *this;
  }
  Table& F32(float v) {
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    b.insert(b.end(), raw, raw + 4);
    return *this;
  }
  Table& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Table& Str(const std::string& s) {
    // The length counts bytes and comes first, with no end mark: "id" takes 4 + 2 bytes and an
    // empty text takes 4.
    I32(static_cast<int32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Table& Item(int32_t id, float w, uint8_t rare, const std::string& name, const std::string& label) {
    // Follows the field order of ItemInfo and leaves out untouched, which has no bytes. Item(5,
    // 1.5f, 2, "", "x") takes 4 + 4 + 1 + 4 + 5 = 18 bytes.
    return I32(id).F32(w).U8(rare).Str(name).Str(label);
  }
};

class TableLoaderTest : public BinaryDataMgrTest {
 protected:
  void WriteTable(const std::string& name, const Table& t) {
    engine::fs::CreateDirectories(dataDir + "/Data");
    // The file is named after the container, so "Item" goes to ItemData.bytes, the table that the
    // entry "Item" in the configuration loads.
    engine::fs::WriteAllBytes(dataDir + "/Data/" + name + "Data.bytes", t.b);
  }
};

TEST_F(TableLoaderTest, LoadsRowsByFieldTypeAndKeysThemByTheNamedField) {
  // The header is the row count and the name of the key field, and the rows follow. The byte 0xAB
  // after the last row must be ignored, since the count decides where reading ends.
  WriteTable("Item", Table().I32(2).Str("id").Item(5, 1.5f, 2, "", "x").Item(9, 0, 0, "nine", "").U8(0xAB));
  skyloft::InitDataConfig::dataConfig() = {"Item"};
  EXPECT_EQ(Store().GetInitData<tables::ItemData>(), nullptr);  // before Init
  Store().Init();
  auto data = Store().GetInitData<tables::ItemData>();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->dataDic.size(), 2u);
  const tables::ItemInfo& five = data->dataDic.at(5);
  EXPECT_EQ(five.weight, 1.5f);
  EXPECT_TRUE(five.rare);        // any byte but 0 is true
  EXPECT_EQ(five.name, "");      // an empty text, not a missing one
  EXPECT_EQ(five.untouched, 77);  // no bytes for other types
  EXPECT_EQ(five.label, "x");
  EXPECT_EQ(data->dataDic.at(9).name, "nine");
  EXPECT_EQ(Store().GetInitData<tables::ZoneData>(), nullptr);  // not configured
}

TEST_F(TableLoaderTest, ZeroOrNegativeRowCountsGiveEmptyContainers) {
  for (int32_t rows : {0, -3}) {
    SCOPED_TRACE(rows);
    // Loading a table that is already there is an error, so the second round needs an empty store.
    Store().InitData.clear();
    WriteTable("Item", Table().I32(rows).Str("id"));
    // Loads one table directly from its row and container types, so the configured list plays no
    // part.
    Store().LoadTable(engine::reflect::InfoOf<tables::ItemInfo>(), engine::reflect::InfoOf<tables::ItemData>());
    ASSERT_NE(Store().GetInitData<tables::ItemData>(), nullptr);
    EXPECT_TRUE(Store().GetInitData<tables::ItemData>()->dataDic.empty());
  }
}

TEST_F(TableLoaderTest, ErrorsStopInitAndKeepTheTablesBefore) {
  struct Case {
    const char* what;
    std::optional<Table> table;  // none: no file
    const char* fragment;
  };
  // The short header stops before the name of the key field. The row past the end announces a text
  // of 50 bytes and has none. The unknown key field is an error even with no rows to read.
  const std::vector<Case> cases = {
      {"missing file", std::nullopt, "does not exist"},
      {"short header", Table().I32(1), "ends inside"},
      {"row past the end", Table().I32(2).Str("code").Str("a").I32(50), "ends inside"},
      {"repeated key", Table().I32(2).Str("code").Str("a").Str("a"), "repeats a key"},
      {"unknown key field", Table().I32(0).Str("nope"), "not a field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store().InitData.clear();
    // Clears the Zone file of an earlier case, so the case without a table really finds none.
    // There may be nothing to remove, so the result is not looked at.
    std::remove((dataDir + "/Data/ZoneData.bytes").c_str());
    WriteTable("Item", Table().I32(1).Str("id").Item(1, 0, 0, "", ""));
    if (c.table) WriteTable("Zone", *c.table);
    // Item loads, Zone fails, and the second Item shows that Init stops there: going on would end
    // in the error for a table loaded twice, whose text does not fit the expected fragment.
    skyloft::InitDataConfig::dataConfig() = {"Item", "Zone", "Item"};
    try {
      Store().Init();
      // Reached only when Init returns normally; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const MyFramework::TableLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
    EXPECT_NE(Store().GetInitData<tables::ItemData>(), nullptr);
    EXPECT_EQ(Store().GetInitData<tables::ZoneData>(), nullptr);
  }

  // Unknown types, and a table loaded twice.
  Store().InitData.clear();
  // No reflected types go with this name, so loading fails before any table is stored.
  skyloft::InitDataConfig::dataConfig() = {"Nothing"};
  EXPECT_THROW(Store().Init(), MyFramework::TableLoadError);
  WriteTable("Zone", Table().I32(0).Str("code"));
  skyloft::InitDataConfig::dataConfig() = {"Zone", "Zone"};
  try {
    Store().Init();
    ADD_FAILURE() << "no error";
  } catch (const MyFramework::TableLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("already loaded"), std::string::npos) << e.what();
  }
  // The error of the second load leaves the table from the first one in place.
  EXPECT_NE(Store().GetInitData<tables::ZoneData>(), nullptr);
}

}  // namespace
