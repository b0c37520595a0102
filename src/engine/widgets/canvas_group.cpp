#include "engine/widgets/canvas_group.h"

#include "engine/scene/scene_object.h"

namespace engine {

bool GroupsAllowInteraction(const SceneObject* obj) {
  for (const SceneObject* o = obj; o; o = o->Parent()) {
    for (auto* g : o->GetComponents<CanvasGroup>()) {
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) return true;
    }
  }
  return true;
}

}  // namespace engine
