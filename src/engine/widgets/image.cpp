/*
 * Keeps the fill fraction in range: 1.4 is stored as 1.
 */
#include "engine/widgets/image.h"

#include <algorithm>

namespace engine {

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

}  // namespace engine
