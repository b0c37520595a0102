#include "cli/headset_settings.h"

#include "core/string_dic.h"

namespace skyloft::cli {

adb::AdbSettings AdbSettingsFrom(const LaunchOptions& o) {
  adb::AdbSettings s;
  s.adbProgram = o.adbProgram;
  s.serial = o.serial;
  s.mainApp = o.mainApp;
  s.installerApp = o.installerApp;
  s.storeApp = o.storeApp;
  s.storeIntent = o.storeIntent;
  s.envListIntent = o.envListIntent;
  s.localCatalogue = o.catalogueFile;
  s.installSeconds = o.installSeconds;
  // The main app publishes its catalogue in its own files folder, named by
  // its id.
  s.cataloguePath = StringDic::Get(0).value_or("");
  const std::string builtIn = std::string("/") + adb::AdbSettings::kDefaultMainApp + "/";
  if (size_t at = s.cataloguePath.find(builtIn); at != std::string::npos) {
    s.cataloguePath.replace(at, builtIn.size(), "/" + o.mainApp + "/");
  }
  return s;
}

}  // namespace skyloft::cli
