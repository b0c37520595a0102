// What the headset host needs to know: which adb, which headset, the ids of
// the apps it deals with and the time limits of its calls.
#pragma once

#include <optional>
#include <string>

namespace skyloft::adb {

struct AdbSettings {
  static constexpr const char* kDefaultMainApp = "com.corvel.skyloft";
  static constexpr const char* kDefaultInstallerApp = "com.corvel.skyloft.installer";
  static constexpr const char* kUnknownSourcesAction = "android.settings.MANAGE_UNKNOWN_APP_SOURCES";
  static constexpr double kDefaultInstallSeconds = 600;
  static constexpr double kDefaultQuerySeconds = 20;
  // The first reading, while the user waits for the app to open: a headset
  // that does not answer within this is told at once, as an unplugged one.
  static constexpr double kDefaultStartQuerySeconds = 5;

  // The adb program: a name looked up on PATH or a path.
  std::string adbProgram = "adb";
  // The headset's serial; empty: the one connected headset.
  std::string serial;
  std::string mainApp = kDefaultMainApp;
  std::string installerApp = kDefaultInstallerApp;
  // Unset: the store query answers false and a turn to them does nothing.
  std::optional<std::string> storeApp;
  std::optional<std::string> storeIntent;
  std::optional<std::string> envListIntent;
  // The main app's catalogue file on the headset.
  std::string cataloguePath;
  // A catalogue file on this computer read instead of the headset's.
  std::optional<std::string> localCatalogue;
  double installSeconds = kDefaultInstallSeconds;
  double querySeconds = kDefaultQuerySeconds;
  double startQuerySeconds = kDefaultStartQuerySeconds;
};

}  // namespace skyloft::adb
