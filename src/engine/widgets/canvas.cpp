#include "engine/widgets/canvas.h"

#include <algorithm>

#include "engine/scene/rect_transform.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/ui_behaviour.h"

namespace engine {

// A canvas under a parent rect keeps its own layout.
void Canvas::Awake() {
  auto* rt = RequireRectTransform(GetSceneObject());
  if (!rt->ParentRect()) {
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = {0, 0};
    rt->sizeDelta = kReferenceSize;
  }
}

// Looks at scene roots alone; a canvas deeper in the tree is not listed.
std::vector<Canvas*> Canvas::ActiveCanvases() {
  std::vector<Canvas*> out;
  for (auto& root : Scene::Current().Roots()) {
    if (root->IsDestroyed() || !root->ActiveSelf()) continue;
    if (auto* c = root->GetComponent<Canvas>()) out.push_back(c);
  }
  // Stability keeps root order on ties: A, B, C with orders 1, 0, 1 become B, A, C.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

}  // namespace engine
