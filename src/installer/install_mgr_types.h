// The containers of the installer's state, over the package records.
#pragma once

#include <cstdint>
#include <map>

#include "installer/info_for_installer.h"
#include "installer/state_info.h"
#include "screens/msg_open_type.h"

namespace skyloft {

using SceneMap = std::map<int32_t, InfoForInstaller>;
using StateMap = std::map<int32_t, StateInfo>;
using DontShowAgainMap = std::map<MsgOpenType, bool>;

}  // namespace skyloft
