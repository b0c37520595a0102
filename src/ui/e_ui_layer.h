// The three layers of the UI root; Top is drawn over Middle over Bottom.
#pragma once

#include <cstdint>

namespace MyFramework {

enum class EUILayer : int32_t { Bottom = 0, Middle = 1, Top = 2 };

}  // namespace MyFramework
