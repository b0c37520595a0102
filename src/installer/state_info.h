// The state record of one package; stored with its fields as members.
#pragma once

#include <optional>
#include <string>

#include "engine/reflect/reflect.h"
#include "installer/state_type.h"

namespace skyloft {

struct StateInfo {
  StateType stateType = StateType::None;
  float downloadingProgress = 0;  // fraction downloaded, 0 to 1
  std::optional<std::string> downloadErrorMsg = std::string();  // the last download error

  bool operator==(const StateInfo&) const = default;
};
SKYLOFT_REFLECT(StateInfo, "StateInfo", stateType, downloadingProgress, downloadErrorMsg)

}  // namespace skyloft
