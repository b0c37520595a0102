#include "engine/assets/template.h"

namespace engine {

void PlaceAtOrigin(SceneObject*) {}

}  // namespace engine
