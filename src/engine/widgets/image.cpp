#include "engine/widgets/image.h"

#include <algorithm>

namespace engine {

void Image::SetFillAmount(float amount) {
  float clamped = std::clamp(amount, 0.0f, 1.0f);
  if (clamped == fillAmount_) return;
  fillAmount_ = clamped;
  NoteChange();
}

}  // namespace engine
