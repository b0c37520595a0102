#include "host/java_msg_handler.h"

#include <stdexcept>

#include "core/log_mgr.h"
#include "host/host_message_routes.h"

namespace skyloft {

using MyFramework::LogMgr;

namespace {

void Forward(const HostMessageRoutes::Route& route, const char* message, const JavaMsgHandler::Text& argument) {
  if (!route) {
    LogMgr::Error(std::string(message) + ": nothing receives it yet; \"" + argument.value_or("(none)") +
                  "\" dropped");
    return;
  }
  route(argument);
}

}  // namespace

bool JavaMsgHandler::InvokeByName(const std::string& method, const std::string& argument) {
  const engine::reflect::Method* m = engine::reflect::InfoOf<JavaMsgHandler>().FindMethod(method);
  // False means only that the name is unknown; whatever the invoked method returns is dropped.
  if (!m) return false;
  m->invoke(this, argument);
  return true;
}

bool JavaMsgHandler::ReceiveMessage(const std::string& method, const std::string& argument) {
  return InvokeByName(method, argument);
}

void JavaMsgHandler::Start() { CallJava("onWexaCall", {"I am Wexa"}); }

bool JavaMsgHandler::HasPermission(const Text& permission) {
  // A missing name counts as not granted, without asking the system.
  return permission && engine::android::Permission::HasUserAuthorizedPermission(*permission);
}

void JavaMsgHandler::OnJavaCall(const Text& msg) {
  // Logged before any check, so a message that is then refused still shows in the log.
  LogMgr::Log(std::string(kCallLabel) + msg.value_or(""));
  if (!msg) throw std::invalid_argument("OnJavaCall: no message");
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    size_t colon = msg->find(':', from);
    // "JavaLog:a:b" splits into "JavaLog", "a" and "b", and only "a" is passed on.
    // "OnInstallDone:" gives an empty second part and is accepted; "OnInstallDone" alone gives one
    // part and throws below.
    parts.push_back(msg->substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  if (parts.size() < 2) {
    throw std::invalid_argument("OnJavaCall: \"" + *msg + "\" has no \":\" between the method name and its argument");
  }
  if (!InvokeByName(parts[0], parts[1])) {
    throw std::invalid_argument("OnJavaCall: JavaMsgHandler has no public one-text method \"" + parts[0] + "\"");
  }
}

void JavaMsgHandler::JavaLog(const Text& log) {
  LogMgr::Log("java log : " + log.value_or(""));
  if (HostMessageRoutes::installLog) HostMessageRoutes::installLog(log);
  if (HostMessageRoutes::selfUpdateLog) HostMessageRoutes::selfUpdateLog(log);
}

void JavaMsgHandler::OnInstallDone(const Text& result) {
  Forward(HostMessageRoutes::installDone, "OnInstallDone", result);
}

void JavaMsgHandler::OnSelfUpdateDone(const Text& result) {
  Forward(HostMessageRoutes::selfUpdateDone, "OnSelfUpdateDone", result);
}

void JavaMsgHandler::OnBackFromMainApp(const Text& result) {
  Forward(HostMessageRoutes::backFromMainApp, "OnBackFromMainApp", result);
}

}  // namespace skyloft
