/*
 * Exercises the object through which the Android host and the app talk to each other, in both
 * directions. Calls to the host go through CallJava to the test device, and the tests read back
 * the answer or the device's log of calls. Messages from the host either call the handler directly
 * or go through SendMessage, which delivers on a later frame, and OnJavaCall picks the method from
 * a text of the form name:argument. Messages that pass end in the routes, which the fixture points
 * at its received list, so an empty list means that nothing got through.
 */
#include "host/java_msg_handler.h"

#include <gtest/gtest.h>

#include "engine/android/android_bridge.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "host/host_message_routes.h"
#include "support/device_test.h"

namespace skyloft::testing {
namespace {

using engine::LogType;
using engine::android::BridgeError;
using engine::android::SendMessage;

class JavaMsgHandlerTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Opened before any test makes the handler, since the greeting and CallJava both need an
    // activity to talk to.
    OpenDevice();
    HostMessageRoutes::installDone = [this](const JavaMsgHandler::Text& a) { received.push_back("install " + Show(a)); };
    HostMessageRoutes::selfUpdateDone = [this](const JavaMsgHandler::Text& a) { received.push_back("self " + Show(a)); };
    HostMessageRoutes::backFromMainApp = [this](const JavaMsgHandler::Text& a) { received.push_back("back " + Show(a)); };
  }
  // Keeps a missing text apart from an empty one: the first shows as none, the second as a pair of
  // quotes.
  static std::string Show(const JavaMsgHandler::Text& a) { return a ? "\"" + *a + "\"" : "none"; }
  std::vector<std::string> received;
};

TEST_F(JavaMsgHandlerTest, MadeOnFirstUseAndGreetsTheHostOnItsFirstFrame) {
  auto* handler = JavaMsgHandler::Instance();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->GetSceneObject()->Name(), "JavaMsgHandler");
  EXPECT_TRUE(handler->GetSceneObject()->SurvivesSceneChange());
  EXPECT_EQ(JavaMsgHandler::Instance(), handler);
  // Making the handler must not call the host by itself. The greeting goes out once frames run,
  // and two frames still give a single entry.
  EXPECT_TRUE(HostLogOf("onWexaCall").empty());
  Frames(2);
  EXPECT_EQ(HostLogOf("onWexaCall"), std::vector<std::string>{"onWexaCall \"I am Wexa\""});
}

TEST_F(JavaMsgHandlerTest, CallJavaReturnsTheHostsAnswerAndPassesItsErrorsOn) {
  auto* h = JavaMsgHandler::Instance();
  EXPECT_TRUE(h->CallJava<bool>("mainAppExists"));
  // The host has no scene list here, which an optional result can express. Asking for the same
  // call as a bool further down has no way to express it and throws.
  EXPECT_FALSE(h->CallJava<std::optional<std::string>>("getSceneList").has_value());
  EXPECT_TRUE(h->CallJava<std::vector<std::string>>("getInstalledApplications").empty());
  EXPECT_NO_THROW(h->CallJava("turnToStore"));
  // The bridge lets go of the activity also when a call fails.
  const long handles = device.use_count();
  EXPECT_THROW(h->CallJava("turnToNowhere"), BridgeError);
  EXPECT_THROW(h->CallJava<bool>("getSceneList"), BridgeError);
  EXPECT_EQ(device.use_count(), handles);
  // Without a current activity there is nobody to ask, and the call throws instead of returning a
  // default such as false.
  engine::android::Player::SetCurrentActivity(nullptr);
  EXPECT_THROW(h->CallJava<bool>("mainAppExists"), BridgeError);
}

TEST_F(JavaMsgHandlerTest, OnJavaCallDispatchesByExactName) {
  auto* h = JavaMsgHandler::Instance();
  // The name is the text before the first colon and the argument runs to the next one, so
  // "OnSelfUpdateDone:false:extra" delivers "false". Nothing after the colon gives an empty
  // argument, not a missing one.
  struct Case {
    std::string msg;
    std::vector<std::string> received;
  } cases[] = {
      {"OnInstallDone:true", {"install \"true\""}},
      {"OnInstallDone:", {"install \"\""}},
      {"OnSelfUpdateDone:false:extra", {"self \"false\""}},
      {"OnBackFromMainApp:x", {"back \"x\""}},
      {"OnJavaCall:OnInstallDone", {}},  // the inner message has no ":" and fails
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.msg);
    received.clear();
    // The last case throws while the others return. Swallowing the exception lets one loop check
    // what was received for all of them.
    try {
      h->OnJavaCall(c.msg);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(received, c.received);
  }
}

TEST_F(JavaMsgHandlerTest, OnJavaCallErrorsInvokeNothing) {
  auto* h = JavaMsgHandler::Instance();
  ConsoleCapture console;
  // These fail for different reasons: no colon at all, wrong letter case, an empty name, or a name
  // that is not open to messages. CallJava is among the last, although the handler has a method of
  // that name.
  for (const char* msg : {"OnInstallDone", "onInstallDone:true", "CallJava:getSceneList", "NoSuchMethod:x",
                          ":true", "Start:x", "ReceiveMessage:x"}) {
    SCOPED_TRACE(msg);
    EXPECT_THROW(h->OnJavaCall(std::string(msg)), std::invalid_argument);
  }
  EXPECT_THROW(h->OnJavaCall(std::nullopt), std::invalid_argument);
  EXPECT_TRUE(received.empty());
  // Each call is logged first, behind the label.
  EXPECT_TRUE(console.Contains(std::string(JavaMsgHandler::kCallLabel) + "onInstallDone:true", LogType::Log));
}

TEST_F(JavaMsgHandlerTest, JavaLogKeepsOnlyTheTextBeforeTheNextColon) {
  auto* h = JavaMsgHandler::Instance();
  ConsoleCapture console;
  // The dispatcher cuts the argument at its next colon, so "installing: forest" is logged as
  // "installing". The direct call below keeps "a: b" whole, which shows that the cut belongs to
  // OnJavaCall and not to JavaLog.
  h->OnJavaCall(std::string("JavaLog:installing: forest"));
  EXPECT_TRUE(console.Contains("java log : installing", LogType::Log));
  EXPECT_FALSE(console.Contains("java log : installing:", LogType::Log));
  h->JavaLog(std::string("a: b"));
  EXPECT_TRUE(console.Contains("java log : a: b", LogType::Log));
}

TEST_F(JavaMsgHandlerTest, HasPermissionThroughTheDispatcherOnlyAsks) {
  auto* h = JavaMsgHandler::Instance();
  // Through the dispatcher the host's answer goes nowhere: the question is asked once and no route
  // hears of it. Only a direct call gives the result back.
  h->OnJavaCall(std::string("HasPermission:android.permission.READ_EXTERNAL_STORAGE"));
  EXPECT_EQ(HostLogOf("HasPermission"),
            std::vector<std::string>{"HasPermission \"android.permission.READ_EXTERNAL_STORAGE\""});
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(h->HasPermission(std::string("android.permission.READ_EXTERNAL_STORAGE")));
  // A missing permission name counts as not granted and raises no error.
  EXPECT_FALSE(h->HasPermission(std::nullopt));
}

TEST_F(JavaMsgHandlerTest, HostMessagesArriveOnALaterFrame) {
  JavaMsgHandler::Instance();
  // The three messages wait until the next frame and then arrive in the order sent. The second
  // takes the way through OnJavaCall and still keeps its place between the others.
  SendMessage("JavaMsgHandler", "OnInstallDone", std::string("true"));
  SendMessage("JavaMsgHandler", "OnJavaCall", std::string("OnSelfUpdateDone:false"));
  SendMessage("JavaMsgHandler", "OnBackFromMainApp", "");
  EXPECT_TRUE(received.empty());
  Frames(1);
  EXPECT_EQ(received, (std::vector<std::string>{"install \"true\"", "self \"false\"", "back \"\""}));
}

TEST_F(JavaMsgHandlerTest, UndeliverableMessagesAreReported) {
  ConsoleCapture console;
  SendMessage("JavaMsgHandler", "OnInstallDone", std::string("true"));  // no bridge object yet
  Frames(1);
  EXPECT_TRUE(console.Contains("no object named \"JavaMsgHandler\"", LogType::Error));
  JavaMsgHandler::Instance();
  // The same wrong name is sent twice, once as the method of the message and once inside
  // OnJavaCall. The first is reported as an error about a missing receiver, the second as the
  // exception the dispatcher throws.
  SendMessage("JavaMsgHandler", "onInstallDone", std::string("true"));
  SendMessage("JavaMsgHandler", "OnJavaCall", std::string("onInstallDone:true"));
  SendMessage("JavaMsgHandler", "OnInstallDone", std::string("false"));
  Frames(1);
  EXPECT_TRUE(console.Contains("\"onInstallDone\" has no receiver", LogType::Error));
  EXPECT_TRUE(console.Contains("no public one-text method \"onInstallDone\"", LogType::Exception));
  // A failing message ends only itself.
  EXPECT_EQ(received, std::vector<std::string>{"install \"false\""});
}

TEST_F(JavaMsgHandlerTest, AMessageWithoutItsReceiverIsLoggedAndDropped) {
  // Takes away the routes that SetUp installed, so the handler receives a message it can pass to
  // nobody.
  HostMessageRoutes::ClearForTests();
  ConsoleCapture console;
  JavaMsgHandler::Instance()->OnInstallDone(std::string("true"));
  EXPECT_TRUE(console.Contains("OnInstallDone", LogType::Error));
}

TEST_F(JavaMsgHandlerTest, TheDevicesAnswersReachTheRoutes) {
  auto* h = JavaMsgHandler::Instance();
  const std::string apk = dataDir + "/forest.apk";
  // The device installs from a real file, so one that names its package is written first.
  WritePackageFile(apk, "com.environment.forest");
  h->CallJava("installApk", {apk});
  h->CallJava("turnToMainApp");
  // The device answers some time after the call, so the loop has to run before the routes can hear
  // of it. The return from the main app carries an empty text.
  engine::FrameLoop::Main().RunFor(4);
  EXPECT_EQ(received, (std::vector<std::string>{"install \"true\"", "back \"\""}));
}

}  // namespace
}  // namespace skyloft::testing
