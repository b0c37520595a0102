// The simulated headset: the host activity answered as a headset would, with
// its state kept in a folder so a run can be inspected and repeated.
//
//   DIR/device.json   the settings and state (device_settings.h); written
//                     back when the state changes (an install, a granted
//                     permission, a new version of the app)
//   DIR/host.log      one line per call: the operation name and its
//                     arguments as JSON texts, e.g.  installApk "/data/forest.apk"
//   DIR/apps/         the files of the packages installed, as <package id>.apk
//   DIR/<catalogue>   the main app's catalogue text, when device.json names it
//
// Answers that come later ("OnInstallDone", "OnSelfUpdateDone",
// "OnBackFromMainApp") are timed in frame-loop time and sent as messages to
// the object "JavaMsgHandler".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/android/host_activity.h"
#include "sim/device/device_settings.h"

namespace skyloft::sim {

class SimulatedDevice : public engine::android::HostActivity {
 public:
  static constexpr const char* kReceiverObject = "JavaMsgHandler";

  // Opens the device kept in `folder`. A folder that does not exist, or has
  // no device.json yet, becomes a fresh device with the defaults. Throws
  // DeviceError for a malformed device.json or an unusable folder.
  static std::shared_ptr<SimulatedDevice> Open(const std::string& folder);

  ~SimulatedDevice() override;

  engine::android::HostValue Call(const std::string& operation, const std::vector<std::string>& args) override;
  bool HasPermission(const std::string& permission) override;
  void RequestPermission(const std::string& permission, std::function<void(bool)> answer) override;
  // The version name the device had when it was opened: an installSelf
  // changes it for the next start only.
  std::optional<std::string> PackageVersionName() const override;

  const std::string& Folder() const { return folder_; }
  std::string SettingsFile() const { return folder_ + "/device.json"; }
  std::string HostLogFile() const { return folder_ + "/host.log"; }
  std::string AppsFolder() const { return folder_ + "/apps"; }
  const DeviceSettings& Settings() const { return settings_; }
  // Answers scheduled and not yet sent.
  int PendingAnswers() const { return pending_; }
  // The user leaves the main app now, before backSeconds have passed: the
  // installer comes back to the foreground and gets "OnBackFromMainApp" as it
  // would later, and the scheduled return does not come again. False (and
  // nothing happens) when the user is not in the main app.
  bool ReturnFromMainApp();

  // What the headset would do now for a hand-off the simulation has nothing
  // to show for (another app, a system screen): a short text for whoever
  // shows the device to a person (the window's notice over the canvas).
  std::function<void(const std::string& text)> onNotice;
  static constexpr const char* kMainAppNotice = "The headset opens the home app";
  static constexpr const char* kNoMainAppNotice = "The headset has no home app to open";
  static constexpr const char* kEnvListNotice = "The headset opens the home app's list of environments";
  static constexpr const char* kUnknownSourcesNotice = "The headset opens its setting for unknown sources";
  static constexpr const char* kStoreNotice = "The headset opens the SideQuest store";

 private:
  void Notice(const std::string& text);

  SimulatedDevice(std::string folder, nlohmann::ordered_json doc, DeviceSettings settings);

  using Handler = std::function<engine::android::HostValue(const std::vector<std::string>&)>;
  struct Operation {
    size_t argCount;
    Handler run;
  };
  void DefineOperations();
  void AppendHostLog(const std::string& operation, const std::vector<std::string>& args);
  // Runs `answer` once `seconds` of frame-loop time have passed.
  void After(double seconds, std::function<void()> answer);
  void Send(const std::string& method, const std::string& argument);
  // Writes the document back, with `member` set to `value`. A failed write
  // is reported to the app's log and does not stop the operation.
  void Store(const std::string& member, nlohmann::ordered_json value);

  engine::android::HostValue InstallApk(const std::string& path);
  // Installs the package file now; false with the problem when it cannot.
  bool InstallPackage(const std::string& path, std::string& problem);
  engine::android::HostValue InstallSelf(const std::string& path);
  engine::android::HostValue TurnToMainApp();
  engine::android::HostValue GetSceneList();

  std::string folder_;
  nlohmann::ordered_json doc_;
  DeviceSettings settings_;
  std::optional<std::string> runningVersion_;
  std::map<std::string, Operation> operations_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  int pending_ = 0;
  // The user is in the main app (since the last "turnToMainApp"); each visit
  // has its number, so a return that came early ends only its own visit.
  bool inMainApp_ = false;
  int visit_ = 0;
  bool logWarned_ = false;
};

}  // namespace skyloft::sim
