#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "installer/game_mgr.h"
#include "core/global_config.h"
#include "engine/analytics/analytics_client.h"
#include "engine/android/android_bridge.h"
#include "engine/io/paths.h"
#include "engine/io/file_system.h"
#include "engine/io/write_failures.h"
#include "installer/analyse_mgr.h"
#include "installer/analytics_event.h"
#include "sim/device/simulated_device.h"
#include "support/engine_test.h"

namespace skyloft::testing {
namespace {

using engine::AnalyticsClient;
using engine::LogType;

class AnalyticsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AnalyticsClient::ResetForTests();
    GlobalConfig::dev_enable = false;
  }
  void TearDown() override {
    AnalyticsClient::ResetForTests();
    GlobalConfig::dev_enable = false;
    EngineTest::TearDown();
  }
  std::string File() const { return dataDir + "/analytics.jsonl"; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    if (!engine::fs::FileExists(File())) return out;
    std::string text = engine::fs::ReadAllText(File());
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
      out.push_back(text.substr(from, nl - from));
    }
    EXPECT_EQ(from, text.size()) << "the file ends in a partial line";
    return out;
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (auto& l : Lines()) out.push_back(nlohmann::json::parse(l)["event"]);
    return out;
  }
};

TEST_F(AnalyticsTest, OneJsonObjectALineWithUtcMilliseconds) {
  using namespace std::chrono;
  // 2026-12-23T09:00:00.123Z
  auto t = sys_days{year{2026} / 12 / 23} + hours{9} + milliseconds{123};
  AnalyticsClient::SetWallClock([t] { return t; });
  AnalyticsClient::Initialize();
  AnalyticsClient::CustomEvent("download_success:12");
  ASSERT_EQ(Lines(), std::vector<std::string>{R"({"time": "2026-12-23T09:00:00.123Z", "event": "download_success:12"})"});
  EXPECT_EQ(AnalyticsClient::FormatUtc(sys_days{year{1999} / 1 / 2} + hours{23} + minutes{59} + seconds{58} +
                                       milliseconds{7}),
            "1999-01-02T23:59:58.007Z");
}

TEST_F(AnalyticsTest, TheRealClockGivesTodaysTimeInTheSameShape) {
  AnalyticsClient::Initialize();
  AnalyticsClient::CustomEvent("home_list");
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  auto doc = nlohmann::json::parse(lines[0]);
  EXPECT_TRUE(std::regex_match(doc["time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)")));
}

TEST_F(AnalyticsTest, AnyEventTextStaysOnItsLine) {
  AnalyticsClient::Initialize();
  const std::string odd = "a\"b\\c\nd\te:\x01";
  AnalyticsClient::CustomEvent(odd);
  AnalyticsClient::CustomEvent(std::string("bad utf8 \xff"));
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Events()[0], odd);
}

TEST_F(AnalyticsTest, EventsBeforeInitialiseAreDroppedWithAWarning) {
  ConsoleCapture console;
  AnalyticsClient::CustomEvent("launch_skl");
  EXPECT_TRUE(console.Contains("launch_skl", LogType::Warning));
  EXPECT_FALSE(engine::fs::FileExists(File()));
}

TEST_F(AnalyticsTest, AnUnwritableFileIsReportedAndTheAppGoesOn) {
  engine::fs::CreateDirectories(File());  // a folder where the file should be
  AnalyticsClient::Initialize();
  ConsoleCapture console;
  EXPECT_NO_THROW(AnalyticsClient::CustomEvent("home_list"));
  // The path and the system's reason, noted for the user's notice too.
  const std::string reason = "cannot open " + File() + ": Is a directory";
  EXPECT_TRUE(console.Contains(reason, LogType::Error));
  ASSERT_TRUE(engine::WriteFailures::First().has_value());
  EXPECT_NE(engine::WriteFailures::First()->find(reason), std::string::npos);
}

TEST_F(AnalyticsTest, AnalyseMgrCountsWhatItSends) {
  auto& mgr = AnalyseMgr::Instance();
  mgr.Init();
  mgr.InvokeEvent(AnalyticsEvent::Installer_Download_Success + ":12");
  mgr.InvokeEvent(AnalyticsEvent::Installer_Download_Success + ":12");
  mgr.InvokeEvent(AnalyticsEvent::Installer_Quit);
  EXPECT_EQ(mgr.eventDic.at("download_success:12"), 2);
  EXPECT_EQ(mgr.eventDic.at("btn_quit_click"), 1);
  // Once in a life: not again after InvokeEvent, and only once by itself.
  mgr.InvokeOnceInLife("btn_quit_click");
  mgr.InvokeOnceInLife("home_list");
  mgr.InvokeOnceInLife("home_list");
  EXPECT_EQ(mgr.eventDic.at("btn_quit_click"), 1);
  EXPECT_EQ(mgr.eventDic.at("home_list"), 1);
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"download_success:12", "download_success:12", "btn_quit_click", "home_list"}));
}

TEST_F(AnalyticsTest, ADevelopmentBuildSendsNothing) {
  GlobalConfig::dev_enable = true;
  auto& mgr = AnalyseMgr::Instance();
  mgr.Init();
  EXPECT_FALSE(AnalyticsClient::IsInitialized());
  mgr.InvokeEvent("download_success:12");
  mgr.InvokeOnceInLife("home_list");
  EXPECT_TRUE(mgr.eventDic.empty());
  EXPECT_FALSE(engine::fs::FileExists(File()));
}

TEST_F(AnalyticsTest, StartingTheAppStartsTheClient) {
  // The installer that Start begins needs a device and the app's assets.
  engine::android::Player::SetCurrentActivity(sim::SimulatedDevice::Open(dataDir + "/device"));
  engine::Paths::SetStreamingAssetsPath(SKYLOFT_DEFAULT_ASSETS);
  GameMgr::Instance().Start();
  EXPECT_TRUE(AnalyticsClient::IsInitialized());
  EXPECT_EQ(AnalyticsClient::EventsFile(), File());
  engine::android::Player::SetCurrentActivity(nullptr);
}

}  // namespace
}  // namespace skyloft::testing
