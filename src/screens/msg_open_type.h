// The two variants of the message panel. The values are stored (the keys of
// the "DontAgain" file), so they are fixed; they are also the child positions
// of the variants' frames in the message panel's template.
#pragma once

#include <cstdint>

namespace skyloft {

enum class MsgOpenType : int32_t {
  TurnToSidequest = 0,
  Guidence = 1,
};

}  // namespace skyloft
