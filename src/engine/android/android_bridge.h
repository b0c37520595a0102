// The engine's bridge to Android, as the app uses it:
//
//   auto exists = engine::android::Bridge::Call<bool>("mainAppExists");
//   engine::android::Bridge::Call("installApk", {path});
//
// Calls run on the current activity (Player), block until it returns and
// hand its errors to the caller unchanged. The activity's messages to the app
// go through SendMessage: addressed to a scene object by name and delivered on
// a later frame, on the main thread, one at a time. Runtime permissions are
// queried and requested through Permission.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/android/host_activity.h"

namespace engine::android {

// Holds the app's current activity, as the engine's player class does.
class Player {
 public:
  // The platform sets it (none until then).
  static void SetCurrentActivity(std::shared_ptr<HostActivity> activity);

  // The app's own version name: what the current activity reports for the
  // installed package, or the build's version when it reports none (or
  // there is no activity). None when the activity reads the version from a
  // separate device and the package is not installed there.
  static std::optional<std::string> AppVersion();
  // AppVersion(), with the empty text for none.
  static std::string AppVersionName();
  // Whether the current activity's device answers; false without an activity.
  static bool DeviceReachable();
  // Whether the current activity reaches a device that is gone by itself.
  static bool DeviceReconnects();
};

class Bridge {
 public:
  // Calls `operation` on the current activity and converts the result.
  // T is void (the operation must have no result), bool, std::string (a
  // missing text is an error: ask for std::optional<std::string> when the
  // operation may answer none), std::optional<std::string> or
  // std::vector<std::string>. Throws BridgeError when there is no current
  // activity or the result is of another kind; the activity's own errors
  // pass through unchanged.
  template <typename T = void>
  static T Call(const std::string& operation, const std::vector<std::string>& args = {});

  // The untyped call: the raw result of the operation.
  static HostValue CallRaw(const std::string& operation, const std::vector<std::string>& args);
};

template <typename T>
T Bridge::Call(const std::string&, const std::vector<std::string>&) {
  static_assert(sizeof(T) == 0,
                "a host operation answers none (void), bool, std::string, std::optional<std::string> or "
                "std::vector<std::string>");
}

template <>
void Bridge::Call<void>(const std::string& operation, const std::vector<std::string>& args);
template <>
bool Bridge::Call<bool>(const std::string& operation, const std::vector<std::string>& args);
template <>
std::string Bridge::Call<std::string>(const std::string& operation, const std::vector<std::string>& args);
template <>
std::optional<std::string> Bridge::Call<std::optional<std::string>>(const std::string& operation,
                                                                    const std::vector<std::string>& args);
template <>
std::vector<std::string> Bridge::Call<std::vector<std::string>>(const std::string& operation,
                                                                const std::vector<std::string>& args);

// A component that takes messages by method name implements this; the
// delivery of SendMessage calls it on every component of the addressed object.
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  // Invokes the method `method` with its one text argument. Returns false
  // when the component has no such method; errors of the method propagate.
  virtual bool ReceiveMessage(const std::string& method, const std::string& argument) = 0;
};

// Sends a message from the platform to the scene object named `objectName`:
// delivered at the start of a later frame (never inside this call) to every
// component of the first active object of that name that has `method`.
// A message that finds no object or no receiver is reported as an error to
// the console; an error of the method is reported as an exception and ends
// only that message.
void SendMessage(const std::string& objectName, const std::string& method, std::string argument);

// Android runtime permissions.
class Permission {
 public:
  static constexpr const char* kExternalStorageRead = "android.permission.READ_EXTERNAL_STORAGE";

  struct Callbacks {
    std::function<void(const std::string& permission)> granted;
    std::function<void(const std::string& permission)> denied;
  };

  // Whether the user has granted it. False when there is no current activity.
  static bool HasUserAuthorizedPermission(const std::string& permission);
  // Asks the user; the answer reaches one of the callbacks (either may be
  // empty) on a later frame. Throws BridgeError without a current activity.
  static void RequestUserPermission(const std::string& permission, Callbacks callbacks = {});
};

}  // namespace engine::android
