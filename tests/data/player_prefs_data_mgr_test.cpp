// The preference store's key grammar and round trips over the stored settings.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "data/player_prefs_data_mgr.h"
#include "engine/io/settings.h"
#include "support/engine_test.h"

namespace prefs {

struct Version {
  // Starts as an empty text, not a missing one, because the store refuses to save a missing text.
  std::optional<std::string> versionID = std::string();
  bool forceUpdate = false;
};
SKYLOFT_REFLECT(Version, "Version", versionID, forceUpdate)

struct R {
  int32_t id = 0;
};
SKYLOFT_REFLECT(R, "Prefs.R", id)

enum class Mood : int32_t { Calm = 0, Busy = 4 };
SKYLOFT_REFLECT_ENUM(Mood, "Prefs.Mood", Calm, Busy)

struct Profile {
  // One field for each kind the store can hold, among them a list of records, a dictionary, a
  // nested record and an enum. The order matters to the tests: level comes before nick, so it is
  // written before a missing nick fails the save.
  int32_t level = 0;
  float volume = 0;
  std::optional<std::string> nick = std::string();
  bool muted = false;
  std::vector<int32_t> scores;
  std::vector<R> items;
  std::map<std::string, float> weights;
  Version version;
  Mood mood = Mood::Calm;
};
SKYLOFT_REFLECT(Profile, "Prefs.Profile", level, volume, nick, muted, scores, items, weights, version, mood)

struct Wide {
  // A 64-bit integer has no stored form, so both saving and loading this type must throw.
  int64_t big = 0;
};
SKYLOFT_REFLECT(Wide, "Prefs.Wide", big)

struct Grid {
  // Nested lists append their indexes with no separator, which lets two different elements arrive
  // at the same key. level stands first so that a partly written save would show.
  int32_t level = 0;
  std::vector<std::vector<int32_t>> grid;
};
SKYLOFT_REFLECT(Grid, "Prefs.Grid", level, grid)

struct Bag {
  std::map<int32_t, std::vector<int32_t>> bag;
};
SKYLOFT_REFLECT(Bag, "Prefs.Bag", bag)

struct Twin {
  // The second field is named like the first with an index added, so the count of items1 and
  // element 1 of items claim the same key.
  std::vector<int32_t> items;
  std::vector<int32_t> items1;
};
SKYLOFT_REFLECT(Twin, "Prefs.Twin", items, items1)

}  // namespace prefs

namespace {

using engine::Settings;
using MyFramework::PlayerPrefsDataMgr;

class PlayerPrefsDataMgrTest : public skyloft::testing::EngineTest {
 protected:
  // Settings is shared by the whole process. Without a reset on both sides, values left in memory
  // by one test would be visible in the next.
  void SetUp() override {
    EngineTest::SetUp();
    Settings::Instance().Reset();
  }
  void TearDown() override {
    Settings::Instance().Reset();
    EngineTest::TearDown();
  }
  PlayerPrefsDataMgr& Store() { return PlayerPrefsDataMgr::Instance(); }
};

TEST_F(PlayerPrefsDataMgrTest, KeysFollowTheGrammar) {
  prefs::Profile p;
  p.level = 3;
  p.volume = 0.5f;
  p.nick = "ann";
  p.muted = true;
  p.scores = {7, 8};
  p.items = {{11}};
  p.weights = {{"w", 1.5f}};
  p.version = {std::string("1.0"), true};
  p.mood = prefs::Mood::Busy;
  Store().SaveData(p, "v");
  Settings& s = Settings::Instance();
  // A key is made of the caller's prefix, the record's type, the field's type and the field's
  // name, joined by underscores. Types carry the platform's names, so int32_t appears as Int32 and
  // float as Single.
  EXPECT_EQ(s.GetInt("v_Profile_Int32_level"), 3);
  EXPECT_EQ(s.GetFloat("v_Profile_Single_volume"), 0.5f);
  EXPECT_EQ(s.GetString("v_Profile_String_nick"), "ann");
  EXPECT_EQ(s.GetInt("v_Profile_Boolean_muted"), 1);
  // The list's own key holds its count, and an element's key is that key with the index added
  // directly: scores is 2 and scores1 is element 1, which is 8.
  EXPECT_EQ(s.GetInt("v_Profile_List`1_scores"), 2);
  EXPECT_EQ(s.GetInt("v_Profile_List`1_scores1"), 8);
  // For a record inside a list, the element's key becomes the prefix and the grammar starts again
  // with the record's type.
  EXPECT_EQ(s.GetInt("v_Profile_List`1_items0_R_Int32_id"), 11);
  // A dictionary stores its count under its own key, and each pair by position under _key_ and
  // _value_.
  EXPECT_EQ(s.GetInt("v_Profile_Dictionary`2_weights"), 1);
  EXPECT_EQ(s.GetString("v_Profile_Dictionary`2_weights_key_0"), "w");
  EXPECT_EQ(s.GetFloat("v_Profile_Dictionary`2_weights_value_0"), 1.5f);
  EXPECT_EQ(s.GetString("v_Profile_Version_version_Version_String_versionID"), "1.0");
  EXPECT_EQ(s.GetInt("v_Profile_Version_version_Version_Boolean_forceUpdate"), 1);
  // An enum is stored as its number under its own type name; Busy is 4.
  EXPECT_EQ(s.GetInt("v_Profile_Mood_mood"), 4);

  Settings::Instance().Reset();  // the next run: everything was flushed
  prefs::Profile back = Store().LoadData<prefs::Profile>("v");
  EXPECT_EQ(back.level, 3);
  EXPECT_EQ(back.nick, "ann");
  EXPECT_TRUE(back.muted);
  EXPECT_EQ(back.scores, (std::vector<int32_t>{7, 8}));
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].id, 11);
  EXPECT_EQ(back.weights.at("w"), 1.5f);
  EXPECT_EQ(back.version.versionID, "1.0");
  EXPECT_EQ(back.mood, prefs::Mood::Busy);
}

TEST_F(PlayerPrefsDataMgrTest, BooleansAreTrueOnlyForOne) {
  // Writes the stored integer directly, since saving a bool could not produce a 2.
  Settings::Instance().SetInt("k_Version_Boolean_forceUpdate", 2);
  EXPECT_FALSE(Store().LoadData<prefs::Version>("k").forceUpdate);
}

TEST_F(PlayerPrefsDataMgrTest, AShorterListBoundsTheLoad) {
  prefs::Profile p;
  p.scores = {1, 2, 3};
  Store().SaveData(p, "v");
  // The second save writes the count 1 and element 0 only. Elements 1 and 2 of the first save stay
  // in the settings, and the load ignores them because it goes by the count.
  p.scores = {9};
  Store().SaveData(p, "v");
  EXPECT_EQ(Settings::Instance().GetInt("v_Profile_List`1_scores2"), 3);  // left behind
  EXPECT_EQ(Store().LoadData<prefs::Profile>("v").scores, std::vector<int32_t>{9});
}

TEST_F(PlayerPrefsDataMgrTest, NeverSavedLoadsDefaults) {
  prefs::Profile p = Store().LoadData<prefs::Profile>("never");
  EXPECT_EQ(p.level, 0);
  EXPECT_EQ(p.nick, "");
  EXPECT_TRUE(p.scores.empty());
  EXPECT_TRUE(p.weights.empty());
  EXPECT_EQ(p.version.versionID, "");
  // The untyped load returns an owning pointer with no static type, so the cast must name the same
  // type as the InfoOf argument.
  auto untyped = Store().LoadData(engine::reflect::InfoOf<prefs::Version>(), "never");
  EXPECT_EQ(static_cast<prefs::Version*>(untyped.get())->versionID, "");
}

TEST_F(PlayerPrefsDataMgrTest, ASaveWithAMissingTextIsRefusedBeforeAnythingIsWritten) {
  prefs::Profile first;
  first.level = 1;
  first.nick = "first";
  first.scores = {1};
  Store().SaveData(first, "v");
  // The missing text comes last, in the nested record: the fields before it
  // must not be written either, or the record loads back as a mix of saves.
  for (auto spoil : {+[](prefs::Profile& p) { p.nick = std::nullopt; },
                     +[](prefs::Profile& p) { p.version.versionID = std::nullopt; }}) {
    prefs::Profile second;
    second.level = 5;
    second.nick = "second";
    second.scores = {5, 6};
    spoil(second);
    EXPECT_THROW(Store().SaveData(second, "v"), std::invalid_argument);
    auto back = Store().LoadData<prefs::Profile>("v");
    EXPECT_EQ(back.level, 1);
    EXPECT_EQ(back.nick, "first");
    EXPECT_EQ(back.scores, std::vector<int32_t>{1});
  }
  // Nor is a record with a kind that has no stored form begun.
  EXPECT_THROW(Store().SaveData(prefs::Wide{}, "w"), std::invalid_argument);
  EXPECT_FALSE(Settings::Instance().HasKey("w_Wide_Int64_big"));
}

TEST_F(PlayerPrefsDataMgrTest, ASaveWhoseKeysWouldCollideIsRefusedBeforeAnythingIsWritten) {
  // Makes n lists of {7, 8} and gives list 1 its own length. With length 2 its element 0 shares a
  // key with list 10; with length 0 it has no elements and nothing collides.
  auto lists = [](int n, size_t firstSize) {
    std::vector<std::vector<int32_t>> out(n, std::vector<int32_t>{7, 8});
    out[1].resize(firstSize);
    return out;
  };
  prefs::Grid grid{5, lists(12, 2)};  // element 0 of list 1 and the count of list 10: v_Grid_List`1_grid10
  prefs::Bag bag;
  // Values are numbered by position: value 1 with element 0 gives bag_value_1 followed by 0, the
  // same as the count key bag_value_10.
  for (int i = 0; i < 12; ++i) bag.bag[i] = {1, 2};  // value 1's element 0 and value 10's count
  prefs::Twin twin{{1, 2}, {3}};                      // element 1 of items and the field items1

  struct Case {
    std::function<void()> save;
    std::string key, first, second;
  };
  const std::vector<Case> cases = {
      {[&] { Store().SaveData(grid, "v"); }, "v_Grid_List`1_grid10", "grid[1][0]", "grid[10] (its count)"},
      {[&] { Store().SaveData(bag, "v"); }, "v_Bag_Dictionary`2_bag_value_10", "bag value 1[0]",
       "bag value 10 (its count)"},
      {[&] { Store().SaveData(twin, "v"); }, "v_Twin_List`1_items1", "items[1]", "items1 (its count)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    try {
      c.save();
      ADD_FAILURE() << "the save was not refused";
    } catch (const std::invalid_argument& e) {
      const std::string what = e.what();
      // The message has to name the key and both places that claim it, so that the clash can be
      // found from the error alone.
      EXPECT_NE(what.find(c.key), std::string::npos) << what;
      EXPECT_NE(what.find(c.first), std::string::npos) << what;
      EXPECT_NE(what.find(c.second), std::string::npos) << what;
    }
    EXPECT_FALSE(Settings::Instance().HasKey(c.key));
  }
  // level would be written before grid, so its absence shows that the keys are checked ahead of
  // the first write, unlike the missing text above, which fails midway.
  EXPECT_FALSE(Settings::Instance().HasKey("v_Grid_Int32_level"));  // nothing of the refused save

  // Lists of lists whose keys stay apart save under the same grammar and load back.
  prefs::Grid apart{3, lists(12, 0)};
  Store().SaveData(apart, "v");
  EXPECT_EQ(Settings::Instance().GetInt("v_Grid_List`1_grid"), 12);
  EXPECT_EQ(Settings::Instance().GetInt("v_Grid_List`1_grid1"), 0);
  // This is list 11, element 1. List 1 with an element 11 would give the same key, but that list
  // is empty here.
  EXPECT_EQ(Settings::Instance().GetInt("v_Grid_List`1_grid111"), 8);
  auto back = Store().LoadData<prefs::Grid>("v");
  EXPECT_EQ(back.level, 3);
  EXPECT_EQ(back.grid, apart.grid);
}

TEST_F(PlayerPrefsDataMgrTest, RepeatedLoadedKeysAndKindsWithoutStoredFormAreErrors) {
  // Only the count is stored. Both keys then read as "", and a repeated key must raise an error
  // instead of silently dropping a pair.
  Settings::Instance().SetInt("v_Profile_Dictionary`2_weights", 2);  // two keys, both read empty
  EXPECT_THROW(Store().LoadData<prefs::Profile>("v"), std::runtime_error);
  EXPECT_THROW(Store().SaveData(prefs::Wide{}, "w"), std::invalid_argument);
  EXPECT_THROW(Store().LoadData<prefs::Wide>("w"), std::invalid_argument);
}

}  // namespace
