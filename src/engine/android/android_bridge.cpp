#include "engine/android/android_bridge.h"

#include "engine/io/console.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/scene_object.h"

namespace engine::android {

const char* HostValueKind(const HostValue& value) {
  // The indexes follow the order of the alternatives in HostValue, so a change there must be
  // matched here; default stands for the list at index 3.
  switch (value.index()) {
    case 0:
      return "none";
    case 1:
      return "bool";
    case 2:
      return "text";
    default:
      return "text array";
  }
}

namespace {

std::shared_ptr<HostActivity>& CurrentSlot() {
  static std::shared_ptr<HostActivity> activity;
  return activity;
}

template <typename Want>
Want Expect(const std::string& operation, HostValue value, const char* wantKind) {
  // A missing text still matches std::optional<std::string>, so it passes here as "text" and the
  // caller decides whether none is acceptable.
  if (auto* v = std::get_if<Want>(&value)) return std::move(*v);
  throw BridgeError("host operation \"" + operation + "\" returned " + HostValueKind(value) + ", not " + wantKind);
}

}  // namespace

void Player::SetCurrentActivity(std::shared_ptr<HostActivity> activity) { CurrentSlot() = std::move(activity); }

std::optional<std::string> Player::AppVersion() {
  if (auto activity = CurrentSlot()) {
    // An empty name counts as reported and is returned as it is; only none goes on to the next
    // check.
    if (auto name = activity->PackageVersionName()) return name;
    if (activity->VersionNameIsDevices()) return std::nullopt;
  }
  return SKYLOFT_VERSION;
}

std::string Player::AppVersionName() { return AppVersion().value_or(""); }

bool Player::DeviceReachable() {
  auto activity = CurrentSlot();
  return activity && activity->DeviceReachable();
}

bool Player::DeviceReconnects() {
  auto activity = CurrentSlot();
  return activity && activity->DeviceReconnects();
}

HostValue Bridge::CallRaw(const std::string& operation, const std::vector<std::string>& args) {
  // The handle to the activity is released when this returns, also when the
  // operation throws.
  std::shared_ptr<HostActivity> activity = CurrentSlot();
  if (!activity) throw BridgeError("no current activity to call \"" + operation + "\" on");
  return activity->Call(operation, args);
}

template <>
void Bridge::Call<void>(const std::string& operation, const std::vector<std::string>& args) {
  // A result the caller did not ask for is an error here, not silently discarded.
  Expect<std::monostate>(operation, CallRaw(operation, args), "none");
}

template <>
bool Bridge::Call<bool>(const std::string& operation, const std::vector<std::string>& args) {
  return Expect<bool>(operation, CallRaw(operation, args), "bool");
}

template <>
std::optional<std::string> Bridge::Call<std::optional<std::string>>(const std::string& operation,
                                                                    const std::vector<std::string>& args) {
  return Expect<std::optional<std::string>>(operation, CallRaw(operation, args), "text");
}

template <>
std::string Bridge::Call<std::string>(const std::string& operation, const std::vector<std::string>& args) {
  // Going through the optional form keeps two errors apart: a bool gives "returned bool, not
  // text", a missing text gives "returned no text".
  auto text = Call<std::optional<std::string>>(operation, args);
  if (!text) throw BridgeError("host operation \"" + operation + "\" returned no text");
  return std::move(*text);
}

template <>
std::vector<std::string> Bridge::Call<std::vector<std::string>>(const std::string& operation,
                                                                const std::vector<std::string>& args) {
  return Expect<std::vector<std::string>>(operation, CallRaw(operation, args), "text array");
}

void SendMessage(const std::string& objectName, const std::string& method, std::string argument) {
  // The strings are captured by value because the caller's may be gone by delivery. The name is
  // looked up only then, so an object created in the meantime can still be reached.
  FrameLoop::Main().Post([objectName, method, argument = std::move(argument)] {
    SceneObject* target = SceneObject::Find(objectName);
    if (!target) {
      Console::Error("SendMessage: no object named \"" + objectName + "\" to receive \"" + method + "\"");
      return;
    }
    // Components are held by the object; copy the list so a receiver that
    // adds or removes components does not upset the walk.
    auto components = target->Components();
    bool received = false;
    for (auto& c : components) {
      // An earlier receiver in this walk may have destroyed this component, which the copied list
      // still holds.
      if (c->IsDestroyed()) continue;
      if (auto* receiver = dynamic_cast<MessageReceiver*>(c.get())) {
        // The call stands left of || so that it runs for every remaining component; with the
        // operands swapped, delivery would stop at the first one that accepts.
        received = receiver->ReceiveMessage(method, argument) || received;
      }
    }
    if (!received) Console::Error("SendMessage: \"" + method + "\" has no receiver on \"" + objectName + "\"");
  });
}

bool Permission::HasUserAuthorizedPermission(const std::string& permission) {
  auto activity = CurrentSlot();
  return activity && activity->HasPermission(permission);
}

void Permission::RequestUserPermission(const std::string& permission, Callbacks callbacks) {
  auto activity = CurrentSlot();
  if (!activity) throw BridgeError("no current activity to ask for " + permission);
  // The activity may answer after this function has returned, so both lambdas share ownership of
  // the callbacks.
  auto shared = std::make_shared<Callbacks>(std::move(callbacks));
  activity->RequestPermission(permission, [permission, shared](bool granted) {
    FrameLoop::Main().Post([permission, shared, granted] {
      auto& fn = granted ? shared->granted : shared->denied;
      // An answer whose callback is empty is dropped without a report.
      if (fn) fn(permission);
    });
  });
}

}  // namespace engine::android
