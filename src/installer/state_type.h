// The state of one package. Every value is stored in the state file, so the
// numbers never change.
#pragma once

#include <cstdint>

#include "engine/reflect/reflect.h"

namespace skyloft {

enum class StateType : int32_t {
  None = 0,             // known; nothing under way
  WaitForDownload = 1,  // in the download queue
  Downloading = 2,      // its download task runs
  DownloadPausing = 3,  // its download stopped on a pause request
  DownloadError = 4,    // its download failed (see downloadErrorMsg)
  DownloadDone = 5,     // its file is complete (held only inside the completion step)
  Install = 6,          // set by nothing; keeps its number
  WaitForInstall = 7,   // in the install queue
  Installing = 8,       // handed to the host; no result yet
  InstallError = 9,     // the host reported a failed installation
  InstallDone = 10,     // installed on the device
};
SKYLOFT_REFLECT_ENUM(StateType, "StateType", None, WaitForDownload, Downloading, DownloadPausing,
                     DownloadError, DownloadDone, Install, WaitForInstall, Installing, InstallError,
                     InstallDone)

}  // namespace skyloft
