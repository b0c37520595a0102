#include "engine/widgets/image.h"

#include <algorithm>

namespace engine {

float Image::FillAmount() const { return std::clamp(fillAmount, 0.0f, 1.0f); }

void Image::SetFillAmount(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

}  // namespace engine
