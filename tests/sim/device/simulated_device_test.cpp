#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/android/android_bridge.h"
#include "engine/io/file_system.h"
#include "engine/io/zip_archive.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "host/host_activity.h"
#include "sim/device/package_file.h"
#include "support/device_test.h"

namespace skyloft::testing {
namespace {

using engine::android::Bridge;
using engine::android::BridgeError;

// Stands where the app's bridge object stands and writes down what reaches it.
class Recorder : public engine::Component, public engine::android::MessageReceiver {
 public:
  bool ReceiveMessage(const std::string& method, const std::string& argument) override {
    events->push_back(method + "(" + argument + ")@" +
                      std::to_string(engine::FrameLoop::Main().FrameCount()));
    return true;
  }
  void OnAppPause(bool paused) override {
    events->push_back(std::string(paused ? "paused" : "resumed") + "@" +
                      std::to_string(engine::FrameLoop::Main().FrameCount()));
  }
  std::vector<std::string>* events = nullptr;
};

class SimulatedDeviceTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    auto* obj = engine::SceneObject::Create("JavaMsgHandler");
    obj->AddComponent<Recorder>()->events = &events;
  }
  nlohmann::json DeviceJson() const {
    return nlohmann::json::parse(engine::fs::ReadAllText(deviceDir + "/device.json"));
  }
  // Events without their frame numbers.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(e.substr(0, e.find('@')));
    return out;
  }
  std::vector<std::string> events;
};

TEST_F(SimulatedDeviceTest, FreshFolderIsMadeWithTheDefaults) {
  ASSERT_FALSE(engine::fs::DirectoryExists(deviceDir));
  OpenDevice();
  auto doc = DeviceJson();
  EXPECT_EQ(doc["mainApp"], true);
  EXPECT_EQ(doc["storeApp"], false);
  EXPECT_EQ(doc["permission"], "granted");
  EXPECT_EQ(doc["installSeconds"], 1);
  EXPECT_EQ(doc["backSeconds"], 3);
  EXPECT_EQ(doc["installed"], nlohmann::json::array());
  EXPECT_FALSE(doc.contains("versionName"));
  EXPECT_EQ(engine::android::Player::AppVersionName(), SKYLOFT_VERSION);
  EXPECT_TRUE(Bridge::Call<bool>("mainAppExists"));
  EXPECT_FALSE(Bridge::Call<bool>("sidequestExists"));
  EXPECT_FALSE(Bridge::Call<std::optional<std::string>>("getSceneList").has_value());
  EXPECT_TRUE(Bridge::Call<std::vector<std::string>>("getInstalledApplications").empty());
}

TEST_F(SimulatedDeviceTest, AnswersFromItsFolder) {
  OpenDevice(R"({"versionName": "1.2.0", "mainApp": false, "storeApp": true,
                 "installed": ["com.environment.forest", "com.android.settings"], "catalogue": "list.json"})");
  EXPECT_EQ(engine::android::Player::AppVersionName(), "1.2.0");
  EXPECT_FALSE(Bridge::Call<bool>("mainAppExists"));
  EXPECT_TRUE(Bridge::Call<bool>("sidequestExists"));
  EXPECT_EQ(Bridge::Call<std::vector<std::string>>("getInstalledApplications"),
            (std::vector<std::string>{"com.environment.forest", "com.android.settings"}));
  // The catalogue file is read at each call; a missing file means none.
  EXPECT_FALSE(Bridge::Call<std::optional<std::string>>("getSceneList").has_value());
  engine::fs::WriteAllText(deviceDir + "/list.json", R"({"installDic": {}})");
  EXPECT_EQ(Bridge::Call<std::optional<std::string>>("getSceneList"), R"({"installDic": {}})");
  engine::fs::WriteAllText(deviceDir + "/list.json", "");
  EXPECT_EQ(Bridge::Call<std::optional<std::string>>("getSceneList"), "");
}

// A catalogue larger than the blocks it is read in comes whole, bytes of
// every value included, with room past its end for a reader that reads
// ahead (so the installer need not copy it).
TEST_F(SimulatedDeviceTest, ALargeCatalogueIsHandedWholeWithRoomToSpare) {
  OpenDevice(R"({"catalogue": "list.json"})");
  for (size_t size : {size_t(1), size_t(256) << 10, (size_t(600) << 10) + 7}) {
    SCOPED_TRACE(size);
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 131 % 256);
    engine::fs::WriteAllText(deviceDir + "/list.json", text);
    const std::optional<std::string> got = Bridge::Call<std::optional<std::string>>("getSceneList");
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(*got == text);
    EXPECT_GE(got->capacity(), size + 64);
  }
}

TEST_F(SimulatedDeviceTest, MalformedDeviceFileIsAnErrorAtOpenNamingTheFile) {
  engine::fs::CreateDirectories(deviceDir);
  for (const char* doc : {R"({"installSeconds": "soon"})", R"({"installSeconds": 1e400})", "{"}) {
    SCOPED_TRACE(doc);
    engine::fs::WriteAllText(deviceDir + "/device.json", doc);
    try {
      sim::SimulatedDevice::Open(deviceDir);
      ADD_FAILURE() << "opened";
    } catch (const sim::DeviceError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(deviceDir + "/device.json: ", 0), 0u) << e.what();
    }
  }
  engine::fs::WriteAllText(dataDir + "/afile", "x");
  EXPECT_THROW(sim::SimulatedDevice::Open(dataDir + "/afile"), sim::DeviceError);
}

TEST_F(SimulatedDeviceTest, EveryCallLeavesOneLineInTheHostLog) {
  OpenDevice();
  Bridge::Call("onWexaCall", {"I am Wexa"});
  Bridge::Call<bool>("mainAppExists");
  Bridge::Call("turnToStore");
  Bridge::Call("turnToUnSources");
  Bridge::Call("turnToEnvList");
  Bridge::Call("installApk", {"/data/a \"b\".apk"});
  EXPECT_THROW(Bridge::Call("noSuchOperation", {"x"}), BridgeError);
  EXPECT_EQ(HostLog(), (std::vector<std::string>{"onWexaCall \"I am Wexa\"", "mainAppExists", "turnToStore",
                                                 "turnToUnSources", "turnToEnvList",
                                                 R"(installApk "/data/a \"b\".apk")", "noSuchOperation \"x\""}));
  // The three screens of other apps change nothing here.
  Frames(10);
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(SimulatedDeviceTest, BridgeErrorsReachTheCaller) {
  EXPECT_THROW(Bridge::Call<bool>("mainAppExists"), BridgeError);  // no current activity yet
  OpenDevice();
  struct Case {
    std::function<void()> call;
    const char* fragment;
  } cases[] = {
      {[] { Bridge::Call("nope"); }, "no operation \"nope\""},
      {[] { Bridge::Call("installApk"); }, "takes 1 text argument(s), not 0"},
      {[] { Bridge::Call<bool>("mainAppExists", {"x"}); }, "takes 0 text argument(s), not 1"},
      {[] { Bridge::Call<bool>("getSceneList"); }, "returned text, not bool"},
      {[] { Bridge::Call("mainAppExists"); }, "returned bool, not none"},
      {[] { Bridge::Call<std::string>("getSceneList"); }, "returned no text"},
      {[] { Bridge::Call<std::vector<std::string>>("sidequestExists"); }, "returned bool, not text array"},
  };
  for (auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.fragment;
    } catch (const BridgeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}

TEST_F(SimulatedDeviceTest, InstallApkAnswersOnceAfterTheInstallTime) {
  OpenDevice(R"({"installSeconds": 1})");
  const std::string apk = dataDir + "/forest.apk";
  WritePackageFile(apk, "com.environment.forest");
  Bridge::Call("installApk", {apk});
  EXPECT_EQ(device->PendingAnswers(), 1);
  engine::FrameLoop::Main().RunFor(0.9);
  EXPECT_TRUE(events.empty());
  engine::FrameLoop::Main().RunFor(1.0);
  EXPECT_EQ(Names(), std::vector<std::string>{"OnInstallDone(true)"});
  EXPECT_EQ(device->PendingAnswers(), 0);
  EXPECT_EQ(DeviceJson()["installed"], nlohmann::json::array({"com.environment.forest"}));
  EXPECT_TRUE(engine::fs::FileExists(deviceDir + "/apps/com.environment.forest.apk"));
  EXPECT_EQ(Bridge::Call<std::vector<std::string>>("getInstalledApplications"),
            std::vector<std::string>{"com.environment.forest"});
  // Installing it again replaces the app: one entry, one more answer.
  Bridge::Call("installApk", {apk});
  engine::FrameLoop::Main().RunFor(1.1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"OnInstallDone(true)", "OnInstallDone(true)"}));
  EXPECT_EQ(DeviceJson()["installed"].size(), 1u);
  // The state survives a new start of the device.
  auto reopened = sim::SimulatedDevice::Open(deviceDir);
  EXPECT_EQ(reopened->Settings().installed, std::vector<std::string>{"com.environment.forest"});
}

TEST_F(SimulatedDeviceTest, AnythingButAPackageInstallsAsFalse) {
  OpenDevice(R"({"installSeconds": 0.5})");
  const std::string plain = dataDir + "/plain.apk";
  engine::fs::WriteAllText(plain, "not a zip");
  const std::string noManifest = dataDir + "/nomanifest.apk";
  {
    engine::ZipWriter zip(noManifest);
    zip.Add("other.txt", std::string("x"));
  }
  const std::string badJson = dataDir + "/badjson.apk";
  {
    engine::ZipWriter zip(badJson);
    zip.Add("package.json", std::string("{package"));
  }
  const std::string escaping = dataDir + "/escaping.apk";
  WritePackageFile(escaping, "../../evil");
  const std::string slash = dataDir + "/slash.apk";
  WritePackageFile(slash, "com.environment/evil");
  // Each reason says what is wrong before it names the file, by its name
  // alone.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {plain, "not a zip archive: plain.apk is not a package file"},
      {noManifest, "no package.json at the root of nomanifest.apk"},
      {badJson, "package.json is not a JSON object in badjson.apk"},
      {escaping, "no valid \"package\" name in the package.json of escaping.apk"},
      {slash, "no valid \"package\" name in the package.json of slash.apk"},
      {dataDir + "/missing.apk", "no file missing.apk"}};
  for (auto& [path, reason] : bad) Bridge::Call("installApk", {path});
  engine::FrameLoop::Main().RunFor(1.0);
  int falses = 0, logs = 0;
  std::vector<std::string> reasons;
  for (auto& n : Names()) {
    falses += n == "OnInstallDone(false)";
    const std::string log = "JavaLog(installApk failed: ";
    if (n.rfind(log, 0) == 0) {
      ++logs;
      reasons.push_back(n.substr(log.size(), n.size() - log.size() - 1));
    }
  }
  for (auto& [path, reason] : bad) {
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), reason), reasons.end()) << reason;
  }
  EXPECT_EQ(falses, static_cast<int>(bad.size()));
  EXPECT_EQ(logs, static_cast<int>(bad.size()));
  EXPECT_EQ(events.size(), 2 * bad.size());
  EXPECT_FALSE(DeviceJson().contains("installed"));
  EXPECT_FALSE(engine::fs::DirectoryExists(deviceDir + "/apps") &&
               !engine::fs::ListFiles(deviceDir + "/apps").empty());
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/evil.apk"));
}

TEST(PackageIds, OnlyPlainAndroidNames) {
  for (const char* ok : {"com.environment.forest", "a.b", "Com.Env_1.x9"}) EXPECT_TRUE(sim::IsValidPackageId(ok)) << ok;
  for (const char* bad : {"", "forest", "com..forest", ".com.a", "com.a.", "com.1a", "com/a.b", "../a.b", "a.b\\c"}) {
    EXPECT_FALSE(sim::IsValidPackageId(bad)) << bad;
  }
}

TEST_F(SimulatedDeviceTest, InstallSelfSetsTheVersionForTheNextStart) {
  OpenDevice(R"({"versionName": "1.0", "installSeconds": 0.25})");
  const std::string build = dataDir + "/installer.apk";
  WritePackageFile(build, "com.corvel.skyloft.installer", "2.0");
  Bridge::Call("installSelf", {build});
  engine::FrameLoop::Main().RunFor(0.5);
  EXPECT_EQ(Names(), std::vector<std::string>{"OnSelfUpdateDone(true)"});
  EXPECT_EQ(DeviceJson()["versionName"], "2.0");
  EXPECT_EQ(engine::android::Player::AppVersionName(), "1.0");  // this run keeps its build
  EXPECT_EQ(sim::SimulatedDevice::Open(deviceDir)->PackageVersionName(), "2.0");

  events.clear();
  const std::string noVersion = dataDir + "/noversion.apk";
  WritePackageFile(noVersion, "com.corvel.skyloft.installer", std::nullopt);
  Bridge::Call("installSelf", {noVersion});
  Bridge::Call("installSelf", {dataDir + "/missing.apk"});
  engine::FrameLoop::Main().RunFor(0.5);
  int falses = 0;
  for (auto& n : Names()) falses += n == "OnSelfUpdateDone(false)";
  EXPECT_EQ(falses, 2);
  EXPECT_EQ(DeviceJson()["versionName"], "2.0");
}

TEST_F(SimulatedDeviceTest, TurnToMainAppPausesAndComesBackAfterTheBackTime) {
  OpenDevice(R"({"backSeconds": 3})");
  Frames(1);
  const int64_t called = engine::FrameLoop::Main().FrameCount();
  Bridge::Call("turnToMainApp");
  EXPECT_TRUE(events.empty());  // nothing inside the call
  engine::FrameLoop::Main().RunFor(3.2);
  ASSERT_EQ(Names(), (std::vector<std::string>{"paused", "resumed", "OnBackFromMainApp()"}));
  EXPECT_EQ(events[0], "paused@" + std::to_string(called + 1));
  // The return comes after three seconds in the main app, the resumed hook
  // in the same frame just before the message.
  const int64_t back = std::stoll(events[2].substr(events[2].find('@') + 1));
  EXPECT_EQ(events[1], "resumed@" + std::to_string(back));
  EXPECT_GE((back - called) / engine::FrameLoop::Main().FrameRate(), 3.0 - 1e-9);
  EXPECT_LE((back - called) / engine::FrameLoop::Main().FrameRate(), 3.0 + 3.0 / 72);
}

TEST_F(SimulatedDeviceTest, TurnToMainAppWithoutTheMainAppStaysHere) {
  OpenDevice(R"({"mainApp": false})");
  Bridge::Call("turnToMainApp");
  engine::FrameLoop::Main().RunFor(4);
  EXPECT_EQ(Names(), std::vector<std::string>{"JavaLog(turnToMainApp: the main app is not installed)"});
}

TEST_F(SimulatedDeviceTest, HandOffsToOtherScreensSayWhatTheHeadsetWouldDo) {
  struct Case {
    const char* operation;
    const char* settings;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"turnToMainApp", "{}", sim::SimulatedDevice::kMainAppNotice},
      {"turnToMainApp", R"({"mainApp": false})", sim::SimulatedDevice::kNoMainAppNotice},
      {"turnToEnvList", "{}", sim::SimulatedDevice::kEnvListNotice},
      {"turnToUnSources", "{}", sim::SimulatedDevice::kUnknownSourcesNotice},
      {"turnToStore", "{}", sim::SimulatedDevice::kStoreNotice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.settings);
    OpenDevice(c.settings);
    std::vector<std::string> notices;
    device->onNotice = [&](const std::string& text) { notices.push_back(text); };
    Bridge::Call(c.operation);
    EXPECT_EQ(notices, std::vector<std::string>{c.notice});
    device->onNotice = nullptr;
  }
  // Nobody listening: the hand-off goes on as before.
  OpenDevice("{}");
  EXPECT_NO_THROW(Bridge::Call("turnToEnvList"));
}

TEST_F(SimulatedDeviceTest, PermissionAnswersComeOnALaterFrame) {
  using engine::android::Permission;
  struct Case {
    const char* setting;
    bool before;
    bool answer;
    const char* storedAfter;
  } cases[] = {
      {"granted", true, true, "granted"},
      {"refused", false, false, "refused"},
      {"grant-later", false, true, "granted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    OpenDevice(std::string(R"({"permission": ")") + c.setting + "\"}");
    EXPECT_EQ(Permission::HasUserAuthorizedPermission(Permission::kExternalStorageRead), c.before);
    std::vector<std::string> answers;
    Permission::RequestUserPermission(
        Permission::kExternalStorageRead,
        {[&](const std::string& p) { answers.push_back("granted " + p); },
         [&](const std::string& p) { answers.push_back("denied " + p); }});
    EXPECT_TRUE(answers.empty());
    Frames(1);
    EXPECT_EQ(answers, std::vector<std::string>{std::string(c.answer ? "granted " : "denied ") +
                                                Permission::kExternalStorageRead});
    EXPECT_EQ(Permission::HasUserAuthorizedPermission(Permission::kExternalStorageRead), c.answer);
    EXPECT_EQ(DeviceJson()["permission"], c.storedAfter);
  }
  EXPECT_FALSE(HostLogOf("RequestPermission").empty());
}

}  // namespace
}  // namespace skyloft::testing

namespace skyloft::testing {
namespace {

// Every operation the app may call is answered with the kind of result it
// expects, and the answers that come later come once each.
TEST_F(SimulatedDeviceTest, AnswersEveryOperationOfTheApp) {
  OpenDevice(R"({"installSeconds": 0.1, "backSeconds": 0.1})");
  const std::string apk = dataDir + "/forest.apk";
  WritePackageFile(apk, "com.environment.forest", "3.0");
  const char* kinds[] = {"none", "bool", "text", "text array"};
  for (const auto& op : kHostOperations) {
    SCOPED_TRACE(op.name);
    std::vector<std::string> args(static_cast<size_t>(op.textArguments), apk);
    auto value = Bridge::CallRaw(op.name, args);
    EXPECT_STREQ(engine::android::HostValueKind(value), kinds[static_cast<int>(op.result)]);
  }
  engine::FrameLoop::Main().RunFor(0.5);
  EXPECT_EQ(Names(), (std::vector<std::string>{"paused", "OnInstallDone(true)", "OnSelfUpdateDone(true)", "resumed",
                                               "OnBackFromMainApp()"}));
  EXPECT_EQ(HostLog().size(), std::size(kHostOperations));
}

}  // namespace
}  // namespace skyloft::testing

namespace skyloft::testing {
namespace {

TEST_F(SimulatedDeviceTest, AnInstallIsAnsweredEvenWhenTheDeviceCannotSaveItsState) {
  OpenDevice(R"({"installSeconds": 0.1})");
  const std::string apk = dataDir + "/forest.apk";
  WritePackageFile(apk, "com.environment.forest");
  // device.json is replaced by renaming a new file over it; a folder in its
  // place makes that fail.
  std::filesystem::remove(deviceDir + "/device.json");
  engine::fs::CreateDirectories(deviceDir + "/device.json/blocked");
  Bridge::Call("installApk", {apk});
  engine::FrameLoop::Main().RunFor(0.3);
  ASSERT_EQ(Names().size(), 2u);
  EXPECT_EQ(Names()[0].rfind("JavaLog(device: cannot save its state", 0), 0u) << Names()[0];
  EXPECT_EQ(Names()[1], "OnInstallDone(true)");
  EXPECT_EQ(Bridge::Call<std::vector<std::string>>("getInstalledApplications"),
            std::vector<std::string>{"com.environment.forest"});
}

}  // namespace
}  // namespace skyloft::testing
