// The ids of the analytics events the installer sends (AnalyseMgr). Some are
// sent with a suffix: download_success + ":" + id, install_success + ":" + id
// (":m_" + id for a package of type 1).
#pragma once

#include <string>

namespace skyloft {

struct AnalyticsEvent {
  static inline const std::string Installer_Launch_SKL = "launch_skl";
  static inline const std::string Installer_Download_All = "download_all_num";
  static inline const std::string Installer_Download_Success = "download_success";
  static inline const std::string Installer_Install_Success = "install_success";
  static inline const std::string Installer_Quit = "btn_quit_click";
  static inline const std::string Installer_HomeList = "home_list";
  static inline const std::string Installer_UnKnown = "unknown_source";
  static inline const std::string Installer_AppLab = "installer_applab";
};

}  // namespace skyloft
