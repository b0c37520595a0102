// The app's Android-side code as the engine reaches it: an activity that runs
// operations by name with text arguments and answers with nothing, a bool, a
// text (which may be missing) or a list of texts. The headset's activity and
// the simulated device both implement this; the app never sees it directly but
// calls through the bridge (android_bridge.h).
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine::android {

// What an operation returns. std::monostate: the operation has no result.
// A text result may be missing (std::nullopt), which is not the empty text.
using HostValue = std::variant<std::monostate, bool, std::optional<std::string>, std::vector<std::string>>;

// The kind of a HostValue in words ("none", "bool", "text", "text array").
const char* HostValueKind(const HostValue& value);

// An error of the bridge itself: no current activity, no such operation,
// wrong arguments, or a result of another type than the caller asked for.
// Errors raised by the operation itself reach the caller as they were thrown.
class BridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostActivity {
 public:
  virtual ~HostActivity() = default;

  // Runs the operation `operation` with `args` and returns its result.
  // Throws BridgeError for an unknown operation or a wrong argument count.
  virtual HostValue Call(const std::string& operation, const std::vector<std::string>& args) = 0;

  // Whether the user has granted the runtime permission of that name.
  virtual bool HasPermission(const std::string& permission) = 0;
  // Asks the user for the permission. The activity calls `answer` with the
  // user's choice; it may do so inside this call, as the engine hands the
  // answer to the app on a later frame in any case.
  virtual void RequestPermission(const std::string& permission, std::function<void(bool granted)> answer) = 0;

  // The version name of the installed app package; none when the platform
  // does not know one (the build's own version is used then), or, where
  // VersionNameIsDevices() holds, when the package is not on the device.
  virtual std::optional<std::string> PackageVersionName() const = 0;
  // Whether PackageVersionName() is read from a separate device, so that its
  // none means "not installed there" and the build's version, which is the
  // computer's, must not stand in for it.
  virtual bool VersionNameIsDevices() const { return false; }

  // Whether the device answers at all. A device on a cable can go away
  // mid-run; its operations then answer as failures (false, empty, none).
  // A device that is part of this machine always answers.
  virtual bool DeviceReachable() const { return true; }
  // Whether the activity itself tries to reach a device that does not
  // answer, every few seconds, with nothing for the user to plug in (a
  // headset over Wi-Fi that slept is connected again).
  virtual bool DeviceReconnects() const { return false; }
};

}  // namespace engine::android
