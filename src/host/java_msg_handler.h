// The only way between the app and the host activity (the app's Android-side
// code). Outbound it calls host operations by name:
//
//   auto h = JavaMsgHandler::Instance();
//   bool exists = h->CallJava<bool>("mainAppExists");
//   std::optional<std::string> list = h->CallJava<std::optional<std::string>>("getSceneList");
//   std::vector<std::string> ids = h->CallJava<std::vector<std::string>>("getInstalledApplications");
//   h->CallJava("installApk", {path});
//
// Errors of the bridge or of the host reach the caller unchanged. Inbound it
// is the object "JavaMsgHandler" the host addresses its messages to, by method
// name or through OnJavaCall("Method:argument"), and it forwards each one to
// the manager that handles it (host_message_routes.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/mono_auto_single.h"
#include "engine/android/android_bridge.h"
#include "engine/reflect/reflect.h"

namespace skyloft {

class JavaMsgHandler : public MyFramework::MonoAutoSingle<JavaMsgHandler>,
                       public engine::android::MessageReceiver {
 public:
  using Text = std::optional<std::string>;

  // Calls the host operation `methodName` with the arguments `msg`. T is
  // void (no result), bool, std::optional<std::string> (a text that may be
  // missing), std::string or std::vector<std::string>.
  template <typename T = void>
  T CallJava(const std::string& methodName, const std::vector<std::string>& msg = {}) {
    return engine::android::Bridge::Call<T>(methodName, msg);
  }

  // Whether the user has granted the Android permission of that name.
  bool HasPermission(const Text& permission);

  // The host's messages; each takes one text, which may be missing.
  // "Method:argument": invokes the public one-text method named exactly
  // "Method" with "argument" (anything after a second ":" is dropped).
  void OnJavaCall(const Text& msg);
  void JavaLog(const Text& log);
  void OnInstallDone(const Text& result);
  void OnSelfUpdateDone(const Text& result);
  void OnBackFromMainApp(const Text& result);

  // First frame: greets the host.
  void Start() override;

  // Delivery of a host message by method name (engine::android::SendMessage).
  bool ReceiveMessage(const std::string& method, const std::string& argument) override;

  // Invokes the public one-text method of that exact name (the method table
  // below); false when there is none.
  bool InvokeByName(const std::string& method, const std::string& argument);

  static constexpr const char* kCallLabel = "call from java : ";
};

// The public one-text methods, the names OnJavaCall and the host's messages
// can reach.
SKYLOFT_REFLECT_BEGIN(JavaMsgHandler, "skyloft.JavaMsgHandler")
r.Method("JavaLog", &JavaMsgHandler::JavaLog);
r.Method("HasPermission", &JavaMsgHandler::HasPermission);
r.Method("OnInstallDone", &JavaMsgHandler::OnInstallDone);
r.Method("OnSelfUpdateDone", &JavaMsgHandler::OnSelfUpdateDone);
r.Method("OnBackFromMainApp", &JavaMsgHandler::OnBackFromMainApp);
r.Method("OnJavaCall", &JavaMsgHandler::OnJavaCall);
SKYLOFT_REFLECT_END()

}  // namespace skyloft
