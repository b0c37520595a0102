// The engine's stored settings on a real SQLite file.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "engine/io/file_system.h"
#include "engine/io/settings.h"
#include "support/engine_test.h"

namespace {

using engine::Settings;

class SettingsTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Settings::Instance().Reset();
  }
  void TearDown() override {
    Settings::Instance().Reset();
    EngineTest::TearDown();
  }
  // As the next run of the app sees the file.
  Settings& Reopened() {
    Settings::Instance().Reset();
    return Settings::Instance();
  }
};

TEST_F(SettingsTest, ValuesSurviveASaveAndAReopen) {
  Settings& s = Settings::Instance();
  s.SetInt("count", -7);
  s.SetFloat("ratio", 0.1f);
  s.SetString("Version", "1.2.3 – ünïcode");
  s.SetString("empty", "");
  s.Save();
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/settings.sqlite"));

  Settings& again = Reopened();
  EXPECT_EQ(again.GetInt("count"), -7);
  EXPECT_EQ(again.GetFloat("ratio"), 0.1f);  // exactly the same float
  EXPECT_EQ(again.GetString("Version"), "1.2.3 – ünïcode");
  EXPECT_TRUE(again.HasKey("empty"));
  EXPECT_EQ(again.GetString("empty", "x"), "");
  EXPECT_FALSE(again.HasKey("nothing"));
  EXPECT_EQ(again.GetInt("nothing", 5), 5);
  // Another kind than stored reads as the default.
  EXPECT_EQ(again.GetInt("Version", 9), 9);
  EXPECT_EQ(again.GetString("count", "d"), "d");
}

TEST_F(SettingsTest, UnsavedChangesDoNotReachTheFile) {
  Settings& s = Settings::Instance();
  s.SetInt("kept", 1);
  s.Save();
  s.SetInt("kept", 2);
  s.SetInt("lost", 3);
  EXPECT_EQ(s.GetInt("kept"), 2);  // visible at once
  Settings& again = Reopened();
  EXPECT_EQ(again.GetInt("kept"), 1);
  EXPECT_FALSE(again.HasKey("lost"));
}

TEST_F(SettingsTest, DeletesReachTheFileOnSave) {
  Settings& s = Settings::Instance();
  s.SetInt("a", 1);
  s.SetInt("b", 2);
  s.SetInt("c", 3);
  s.Save();
  s.DeleteKey("a");
  EXPECT_FALSE(s.HasKey("a"));
  s.Save();
  EXPECT_FALSE(Reopened().HasKey("a"));
  EXPECT_TRUE(Settings::Instance().HasKey("b"));

  Settings::Instance().DeleteAll();
  Settings::Instance().SetInt("d", 4);
  Settings::Instance().Save();
  Settings& again = Reopened();
  EXPECT_FALSE(again.HasKey("b"));
  EXPECT_FALSE(again.HasKey("c"));
  EXPECT_EQ(again.GetInt("d"), 4);
}

TEST_F(SettingsTest, TheFileIsAnOrdinarySqliteDatabase) {
  Settings::Instance().SetString("Version", "2.0");
  Settings::Instance().Save();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dataDir + "/settings.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'Version'", -1, &q, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "2.0");
  sqlite3_finalize(q);
  sqlite3_close(db);
}

TEST_F(SettingsTest, ADamagedFileReadsAsEmptyAndIsReportedNotOverwrittenUnasked) {
  engine::fs::WriteAllText(dataDir + "/settings.sqlite", std::string(4096, 'x'));
  skyloft::testing::ConsoleCapture console;
  EXPECT_FALSE(Settings::Instance().HasKey("Version"));
  EXPECT_TRUE(console.Contains("stored settings cannot be read", engine::LogType::Error));
  EXPECT_EQ(engine::fs::ReadAllText(dataDir + "/settings.sqlite"), std::string(4096, 'x'));
  Settings::Instance().SetInt("a", 1);
  EXPECT_THROW(Settings::Instance().Save(), std::runtime_error);
}

}  // namespace
