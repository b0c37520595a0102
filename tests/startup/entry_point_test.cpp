/*
 * Drives the start-up component through its first frame and checks the log file it opens, to which
 * console messages are appended as records. StartUp loads the registered scene, runs one frame and
 * hands back the component, whose logFileName and logStr the tests then read directly. To make
 * writing fail, tests put a folder where the log file belongs, then remove it and compare what
 * waited in logStr with what reaches the file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "startup/entry_point.h"
#include "core/log_mgr.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/io/write_failures.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "support/engine_test.h"

namespace {

using skyloft::EntryPoint;

// tm counts years from 1900 and months from 0, so At(2024, 3, ...) stores 124 and 2. The weekday
// and the day of the year stay zero.
std::tm At(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return t;
}

// Hour 14 is written as 02 and hour 0 as 12, so runs exactly twelve hours apart can share a file
// name, which is where appending to an existing file matters.
TEST(EntryPointTimestamp, UsesTheTwelveHourClockWithoutAMarker) {
  struct Case {
    std::tm time;
    const char* expected;
  } cases[] = {
      {At(2024, 3, 7, 14, 15, 30), "20240307021530"},
      {At(2024, 3, 7, 1, 5, 0), "20240307010500"},
      {At(2024, 3, 7, 13, 5, 0), "20240307010500"},  // same name as 01:05:00
      {At(2024, 12, 31, 0, 0, 9), "20241231120009"},  // midnight is 12
      {At(2024, 1, 1, 12, 59, 59), "20240101125959"},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryPoint::FormatTimestamp(c.time), c.expected);
}

class EntryPointTest : public skyloft::testing::EngineTest {
 protected:
  // The base class goes first: it resets the engine and makes the data folder that the log folder
  // goes into.
  void SetUp() override {
    EngineTest::SetUp();
    // The update check of the first frame asks a port where nothing listens.
    engine::LaunchSettings::SetContentServer("http://127.0.0.1:9");
    // The update panel comes from the app's own asset packages.
    engine::Paths::SetStreamingAssetsPath(SKYLOFT_DEFAULT_ASSETS);
  }
  // The text the log file gains while `fn` runs.
  template <typename F>
  std::string Written(const EntryPoint* ep, F fn) {
    auto text = [&] {
      return engine::fs::FileExists(ep->logFileName) ? engine::fs::ReadAllText(ep->logFileName) : std::string();
    };
    const std::string before = text();
    fn();
    // Cutting at the old length relies on the file only growing; had it shrunk, substr would throw
    // std::out_of_range.
    return text().substr(before.size());
  }
  // Returns null when the object or its component is missing, so callers assert on the result
  // before using it.
  EntryPoint* StartUp() {
    EntryPoint::RegisterStartupScene();
    engine::Scene::Current().Load(EntryPoint::kSceneName);
    Frames(1);
    auto* obj = engine::SceneObject::Find("EntryPoint");
    return obj ? obj->GetComponent<EntryPoint>() : nullptr;
  }
};

TEST_F(EntryPointTest, FirstFrameOpensTheRunsLogFileAndEveryMessageBecomesARecord) {
  EntryPoint* ep = StartUp();
  ASSERT_NE(ep, nullptr);
  const std::string folder = dataDir + "/Log";
  EXPECT_TRUE(engine::fs::DirectoryExists(folder));
  ASSERT_EQ(ep->logFileName.rfind(folder + "/installer", 0), 0u);
  EXPECT_EQ(engine::fs::Extension(ep->logFileName), ".log");
  // Only the length is compared, because the digits depend on the time of the run: 9 characters,
  // 14 digits and 4 for the extension make 27.
  EXPECT_EQ(engine::fs::FileName(ep->logFileName).size(), std::string("installer20240307021530.log").size());

  // A record is the message, a newline, the trace and two more newlines. With no trace, hello is
  // therefore followed by three newlines, and an empty message still leaves three.
  EXPECT_EQ(Written(ep,
                    [] {
                      MyFramework::LogMgr::Log("hello");
                      MyFramework::LogMgr::Error(42);
                      MyFramework::LogMgr::LogGreen("done");
                      engine::Console::Write(engine::LogType::Warning, "", "");
                      engine::Console::Write(engine::LogType::Exception, "boom", "at somewhere");
                    }),
            "hello\n\n\n"
            "42\n\n\n"
            "<color=#2AFF00>done</color>\n\n\n"
            "\n\n\n"
            "boom\nat somewhere\n\n");
}

TEST_F(EntryPointTest, AnExistingFileOfTheSameNameIsAppendedTo) {
  EntryPoint* ep = StartUp();
  ASSERT_NE(ep, nullptr);
  engine::fs::WriteAllText(ep->logFileName, "earlier run\n\n\n");
  MyFramework::LogMgr::Log("later run");
  EXPECT_EQ(engine::fs::ReadAllText(ep->logFileName), "earlier run\n\n\nlater run\n\n\n");
}

TEST_F(EntryPointTest, ARecordThatCannotBeWrittenGoesOutInFrontOfTheNext) {
  EntryPoint* ep = StartUp();
  ASSERT_NE(ep, nullptr);
  // A folder in the file's place makes every open fail, for root as well.
  std::filesystem::remove(ep->logFileName);
  engine::fs::CreateDirectories(ep->logFileName);
  MyFramework::LogMgr::Log("first");
  // Waiting text ends one newline short of a record in the file. That last newline is added at the
  // write, so first and second go out together with just one of them at the end.
  EXPECT_EQ(ep->logStr, "first\n\n");
  std::filesystem::remove(ep->logFileName);
  MyFramework::LogMgr::Log("second");
  EXPECT_EQ(engine::fs::ReadAllText(ep->logFileName), "first\n\nsecond\n\n\n");
  EXPECT_TRUE(ep->logStr.empty());
}

TEST_F(EntryPointTest, WhileTheFileCannotBeWrittenOnlyTheNewestRecordsWaitForIt) {
  EntryPoint* ep = StartUp();
  ASSERT_NE(ep, nullptr);
  std::filesystem::remove(ep->logFileName);
  engine::fs::CreateDirectories(ep->logFileName);
  const std::string filler(100, 'x');
  const int count = 20000;  // about 2 MB of records
  for (int i = 0; i < count; ++i) MyFramework::LogMgr::Log("record " + std::to_string(i) + " " + filler);
  EXPECT_LE(ep->logStr.size(), EntryPoint::kMaxPendingLog + 200);
  EXPECT_EQ(ep->logStr.rfind(EntryPoint::kDroppedMarker, 0), 0u);
  ASSERT_TRUE(engine::WriteFailures::First().has_value());
  EXPECT_NE(engine::WriteFailures::First()->find(ep->logFileName), std::string::npos);

  // The file can be written again: what waited goes out within a few
  // records, oldest first, each record whole, and nothing is left waiting.
  std::filesystem::remove(ep->logFileName);
  // Counts the records sent until the file appears, so the last one carries the number more - 1.
  // The cap of 100 ends the loop if the file never comes back.
  int more = 0;
  while (!engine::fs::FileExists(ep->logFileName) && more < 100) MyFramework::LogMgr::Log("after " + std::to_string(more++));
  ASSERT_TRUE(engine::fs::FileExists(ep->logFileName));
  EXPECT_TRUE(ep->logStr.empty());
  const std::string text = engine::fs::ReadAllText(ep->logFileName);
  EXPECT_EQ(text.rfind(EntryPoint::kDroppedMarker, 0), 0u);
  EXPECT_NE(text.find("record " + std::to_string(count - 1) + " " + filler + "\n\n"), std::string::npos);
  EXPECT_EQ(text.find("record 0 "), std::string::npos);
  // Up to 100 short records of at most 10 bytes each come on top of the waiting text, well within
  // the 2000 spare.
  EXPECT_LE(text.size(), EntryPoint::kMaxPendingLog + 2000);
  EXPECT_TRUE(text.ends_with("after " + std::to_string(more - 1) + "\n\n\n"));
}

TEST_F(EntryPointTest, ALogFolderThatCannotBeMadeLeavesTheStartUpGoing) {
  engine::fs::WriteAllText(dataDir + "/Log", "a file in the folder's place");
  skyloft::testing::ConsoleCapture console;
  EntryPoint* ep = StartUp();
  ASSERT_NE(ep, nullptr);
  EXPECT_TRUE(console.Contains(dataDir + "/Log", engine::LogType::Error));
  EXPECT_EQ(engine::fs::ReadAllText(dataDir + "/Log"), "a file in the folder's place");
  // The update panel is up and the check runs.
  EXPECT_NE(engine::SceneObject::Find("UpdatePanel"), nullptr);
  EXPECT_NO_THROW(MyFramework::LogMgr::Log("kept for later"));
}

}  // namespace
