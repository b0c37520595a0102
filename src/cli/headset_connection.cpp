#include "cli/headset_connection.h"

#include "core/string_dic.h"
#include "engine/loop/frame_loop.h"
#include "update/update_mgr.h"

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

std::shared_ptr<adb::AdbHeadset> ConnectHeadset(const LaunchOptions& options) {
  auto headset = adb::AdbHeadset::Connect(AdbSettingsFrom(options));
  // No restart follows an update on a desktop: the app checks again, finds
  // the versions equal and opens the list.
  headset->SetAfterSelfInstall([] { UpdateMgr::Instance().Update(); });
  return headset;
}

}  // namespace skyloft::cli
