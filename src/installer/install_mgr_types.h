// The containers of the installer's state, over the package records. The
// stored maps keep the order in which their entries were read, so Save writes
// back exactly what a load read; the live maps are keyed by id.
#pragma once

#include <cstdint>
#include <map>

#include "core/ordered_map.h"
#include "installer/info_for_installer.h"
#include "installer/state_info.h"
#include "screens/msg_open_type.h"

namespace skyloft {

using StoredSceneMap = MyFramework::OrderedMap<int32_t, InfoForInstaller>;
using StoredStateMap = MyFramework::OrderedMap<int32_t, StateInfo>;
using SceneMap = std::map<int32_t, InfoForInstaller>;
using StateMap = std::map<int32_t, StateInfo>;
using DontShowAgainMap = MyFramework::OrderedMap<MsgOpenType, bool>;

}  // namespace skyloft
