/*
 * Zeroes the rectangle's local position; an object without a rectangle stays as it is.
 */
#include "engine/assets/template.h"
#include "engine/scene/rect_transform.h"

namespace engine {

void PlaceAtOrigin(SceneObject* obj) {
  if (auto* rect = GetRectTransform(obj)) rect->SetLocalPosition({0, 0, 0});
}

}  // namespace engine
