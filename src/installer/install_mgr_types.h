// The containers of the installer's state, over the package records. The
// stored maps keep the order in which their entries were read, so Save writes
// back exactly what a load read; the live maps are keyed by id, each one
// vector sorted by id.
#pragma once

#include <cstdint>
#include "core/flat_map.h"
#include "core/ordered_map.h"
#include "installer/info_for_installer.h"
#include "installer/state_info.h"
#include "screens/msg_open_type.h"

namespace skyloft {

using StoredSceneMap = MyFramework::OrderedMap<int32_t, InfoForInstaller>;
using StoredStateMap = MyFramework::OrderedMap<int32_t, StateInfo>;
using SceneMap = MyFramework::FlatMap<int32_t, InfoForInstaller>;
using StateMap = MyFramework::FlatMap<int32_t, StateInfo>;
using IdIndexMap = MyFramework::FlatMap<int32_t, int32_t>;
using DontShowAgainMap = MyFramework::OrderedMap<MsgOpenType, bool>;

}  // namespace skyloft
