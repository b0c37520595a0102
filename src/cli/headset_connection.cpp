#include "cli/headset_connection.h"

#include "cli/headset_settings.h"
#include "update/update_mgr.h"

namespace skyloft::cli {

std::shared_ptr<adb::AdbHeadset> ConnectHeadset(const LaunchOptions& options) {
  auto headset = adb::AdbHeadset::Connect(AdbSettingsFrom(options));
  // No restart follows an update on a desktop: the app checks again, finds
  // the versions equal and opens the list.
  headset->SetAfterSelfInstall([] { UpdateMgr::Instance().Update(); });
  return headset;
}

}  // namespace skyloft::cli
