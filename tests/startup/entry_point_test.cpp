#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "startup/entry_point.h"
#include "core/log_mgr.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "support/engine_test.h"

namespace {

using skyloft::EntryPoint;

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
    return text().substr(before.size());
  }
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
  EXPECT_EQ(engine::fs::FileName(ep->logFileName).size(), std::string("installer20240307021530.log").size());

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
  EXPECT_EQ(ep->logStr, "first\n\n");
  std::filesystem::remove(ep->logFileName);
  MyFramework::LogMgr::Log("second");
  EXPECT_EQ(engine::fs::ReadAllText(ep->logFileName), "first\n\nsecond\n\n\n");
  EXPECT_TRUE(ep->logStr.empty());
}

}  // namespace
