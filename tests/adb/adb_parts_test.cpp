// The pieces of the headset host: which names may reach the headset's shell,
// reading adb's answers, the choice of headset, and running a program with a
// time limit and without a shell.
#include <gtest/gtest.h>

#include <future>

#include "adb/adb_runner.h"
#include "adb/android_package_name.h"
#include "adb/connected_headsets.h"
#include "adb/headset_snapshot.h"
#include "engine/process/background_jobs.h"
#include "engine/process/child_process.h"
#include "support/engine_test.h"

namespace skyloft::adb {
namespace {

TEST(AndroidNamesTest, OnlyPlainNamesAndPathsPass) {
  for (const char* ok : {"com.corvel.skyloft", "a.b", "com.environment.forest_2", "android.settings.MANAGE_X"}) {
    EXPECT_TRUE(IsPlainAndroidName(ok)) << ok;
  }
  // Each name breaks a rule: "com" has no dot, "com..x" an empty part, "com.1x" a part that starts
  // with a digit, and "-com.x" could pass for an option. The rest carry characters that a shell or
  // a path would interpret.
  for (const char* bad : {"", "com", "com.", ".com.x", "com..x", "com.1x", "com.x;reboot", "com.x y", "com.$(id)",
                          "com.x\n", "com.x/../y", "-com.x"}) {
    EXPECT_FALSE(IsPlainAndroidName(bad)) << bad;
  }
  EXPECT_TRUE(IsPlainDevicePath("/storage/emulated/0/Android/data/com.x/files/List.data"));
  for (const char* bad : {"", "relative/path", "/a/../b", "/a b", "/a;b", "/a$(x)", "/a'b"}) {
    EXPECT_FALSE(IsPlainDevicePath(bad)) << bad;
  }
}

TEST(AdbRunnerTest, RefusesShellWordsBeforeRunningAnything) {
  // No program exists at this path, so std::invalid_argument shows that the words were checked
  // rather than that a launch failed.
  AdbRunner runner("/nonexistent/adb", "S");
  // The empty word is refused too: adb joins the words with spaces for the device's shell, where
  // an empty one would vanish and shift the arguments.
  for (const char* bad : {"a;b", "$(id)", "a b", "`x`", "", "a|b", "a&b", "a>b"}) {
    EXPECT_THROW(runner.Shell({"pm", "path", bad}, 1), std::invalid_argument) << bad;
  }
  EXPECT_THROW(runner.ReadFile("/a;reboot", 1), std::invalid_argument);
}

TEST(AdbAnswersTest, DeviceListPackagesAndVersions) {
  auto headsets = ParseDeviceList(
      "* daemon not running; starting now at tcp:5037\n* daemon started successfully\nList of devices attached\n"
      "SKY1\tdevice usb:1-1 product:p model:Skyloft_One device:d transport_id:1\n"
      "SKY2\tunauthorized usb:1-2 transport_id:2\n"
      "127.0.0.7:5555\tdevice product:p model:Skyloft_Two device:d transport_id:3\n\n");
  ASSERT_EQ(headsets.size(), 3u);
  EXPECT_EQ(headsets[0].connection, "USB");
  EXPECT_EQ(headsets[2].connection, "Wi-Fi");
  EXPECT_EQ(headsets[2].model, "Skyloft_Two");
  EXPECT_EQ(headsets[0].serial, "SKY1");
  EXPECT_EQ(headsets[0].state, "device");
  EXPECT_EQ(headsets[0].model, "Skyloft_One");
  EXPECT_EQ(headsets[1].state, "unauthorized");
  EXPECT_EQ(headsets[1].model, "");

  EXPECT_EQ(ParsePackageList("package:com.a.b\r\npackage:com.c.d\nnoise\n\npackage:\n"),
            (std::vector<std::string>{"com.a.b", "com.c.d"}));
  EXPECT_EQ(ParseVersionName("Packages:\n  Package [x] (1):\n    versionCode=3\n    versionName=1.2.3\r\n"), "1.2.3");
  EXPECT_EQ(ParseVersionName("Dexopt state:\n"), std::nullopt);
}

TEST(ChooseHeadsetTest, PlainReasonsWhenNoneCanBeUsed) {
  const ConnectedHeadset one{"A", "device", "", "USB"}, two{"B", "device", "", "USB"},
      locked{"C", "unauthorized", "", "USB"},
      off{"D", "offline", "", "USB"};
  struct Case {
    std::vector<ConnectedHeadset> connected;
    std::string serial;
    std::string says;  // empty: the choice succeeds
    std::string chosen;
  };
  const Case cases[] = {
      {{one}, "", "", "A"},
      {{one, two}, "B", "", "B"},
      {{}, "", "no headset is connected", ""},
      {{one, two}, "", "several headsets are connected (A, B)", ""},
      {{one}, "Z", "no headset with the serial Z is connected (connected: A)", ""},
      {{locked}, "", "has not accepted this computer", ""},
      {{off}, "", "is not ready", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says.empty() ? c.chosen : c.says);
    if (c.says.empty()) {
      EXPECT_EQ(ChooseHeadset(c.connected, c.serial).serial, c.chosen);
      continue;
    }
    try {
      ChooseHeadset(c.connected, c.serial);
      ADD_FAILURE() << "no error";
    } catch (const HeadsetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(ChildProcessTest, ArgumentsGoAsTheyAreAndTimeLimitsHold) {
  using engine::process::RunChildProcess;
  // A shell would split at the semicolon and run id; here printf receives two whole arguments and
  // puts them around the bar.
  auto echo = RunChildProcess({"printf", "%s|%s", "a;b $(id)", "`x` *"});
  ASSERT_TRUE(echo.Succeeded()) << echo.Problem();
  EXPECT_EQ(echo.out, "a;b $(id)|`x` *");

  auto failing = RunChildProcess({"sh", "-c", "echo out; echo the reason >&2; exit 3"});
  EXPECT_FALSE(failing.Succeeded());
  EXPECT_EQ(failing.exitStatus, 3);
  // The reason is taken from the error stream; "out", written to standard output, is not part of
  // it.
  EXPECT_EQ(failing.Problem(), "the reason (exit status 3)");

  auto missing = RunChildProcess({"/nonexistent/program"});
  // A program that could not be launched is told apart from one that ran and failed, which has an
  // exit status.
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.Problem().find("cannot run /nonexistent/program"), std::string::npos);

  // Also when a grandchild keeps the output open.
  auto hung = RunChildProcess({"sh", "-c", "sleep 30 & sleep 30"}, {.timeoutSeconds = 0.3, .stop = nullptr});
  // The background sleep inherits the output pipe, so reading on to its end after stopping only sh
  // would take the full 30 s.
  EXPECT_TRUE(hung.timedOut);
  EXPECT_FALSE(hung.Succeeded());
  // The message speaks in whole seconds, so the 0.3 s limit appears as 1 s.
  EXPECT_NE(hung.Problem().find("did not finish within 1 s"), std::string::npos) << hung.Problem();

  // Its input is empty, never this process's.
  auto input = RunChildProcess({"cat"}, {.timeoutSeconds = 5, .stop = nullptr});
  // With an empty input cat ends at once; waiting on an inherited terminal, it would run into the
  // 5 s limit.
  EXPECT_TRUE(input.Succeeded());
  EXPECT_EQ(input.out, "");
}

TEST(ChildProcessTest, OutputWithoutEndIsCutAtTheLimitAndTheProgramStopped) {
  using engine::process::RunChildProcess;
  const size_t limit = size_t{1} << 20;
  // On either pipe, and on both together.
  for (const char* script : {"yes", "yes >&2", "yes & yes >&2"}) {
    SCOPED_TRACE(script);
    auto r = RunChildProcess({"sh", "-c", script}, {.timeoutSeconds = 20, .stop = nullptr, .maxOutputBytes = limit});
    EXPECT_TRUE(r.tooMuchOutput);
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.out.size() + r.err.size(), limit);
    EXPECT_NE(r.Problem().find("printed more than 1 MiB and was stopped"), std::string::npos) << r.Problem();
  }
  // An answer of exactly the limit is whole.
  auto whole = RunChildProcess({"head", "-c", std::to_string(limit), "/dev/zero"},
                               {.timeoutSeconds = 20, .stop = nullptr, .maxOutputBytes = limit});
  EXPECT_TRUE(whole.Succeeded()) << whole.Problem();
  EXPECT_EQ(whole.out.size(), limit);
}

}  // namespace
}  // namespace skyloft::adb

namespace skyloft::adb {
namespace {

class BackgroundJobsTest : public testing::EngineTest {};

TEST_F(BackgroundJobsTest, ResultsComeOnALaterFrameAndQuittingStopsAHungProgram) {
  engine::process::BackgroundJobs jobs("test");
  std::vector<int> got;
  for (int i = 0; i < 3; ++i) {
    // The outer function runs on the worker and the one it returns runs in a frame on the main
    // thread, so got is touched by the main thread alone and needs no lock.
    jobs.Run([&got, i]() -> engine::process::BackgroundJobs::Delivery { return [&got, i] { got.push_back(i); }; });
  }
  ASSERT_TRUE(jobs.WaitUntilRan(30));
  // Ended, but nothing reached the main thread yet.
  EXPECT_TRUE(got.empty());
  // A job counts as pending until its delivery has run, not just until the worker is done with it.
  EXPECT_EQ(jobs.Pending(), 3);
  Frames(1);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(jobs.Pending(), 0);

  // A job that throws is reported; the worker goes on.
  testing::ConsoleCapture console;
  jobs.Run([]() -> engine::process::BackgroundJobs::Delivery { throw std::runtime_error("broken job"); });
  jobs.Run([&got]() -> engine::process::BackgroundJobs::Delivery { return [&got] { got.push_back(9); }; });
  ASSERT_TRUE(jobs.WaitUntilRan(30));
  Frames(1);
  EXPECT_TRUE(console.Contains("broken job", engine::LogType::Error));
  EXPECT_EQ(got.back(), 9);

  // Held by pointer so that the test can destroy it while its job is still running.
  auto hung = std::make_unique<engine::process::BackgroundJobs>("hung");
  auto stopped = std::make_shared<bool>(false);
  std::promise<void> started;
  hung->Run([stop = hung->StopFlag(), stopped, &started]() -> engine::process::BackgroundJobs::Delivery {
    started.set_value();
    // Neither the 600 s sleep nor the 900 s limit can end this within the test, so a prompt return
    // has to come from the stop flag.
    auto r = engine::process::RunChildProcess({"sleep", "600"}, {.timeoutSeconds = 900, .stop = stop});
    *stopped = r.stopped;
    return nullptr;
  });
  // Without this wait the jobs object could be destroyed before the worker had taken up the job,
  // and nothing would be there to stop.
  started.get_future().wait();
  // Destruction has to raise the stop flag and wait for the worker; otherwise the value read next
  // might not be written yet, and the job could use started after its end.
  hung.reset();
  EXPECT_TRUE(*stopped);
}

}  // namespace
}  // namespace skyloft::adb
