/*
 * Copies a tree in stages: CopyTree builds objects and components parent first and fills the
 * CloneMap, then Instantiate redirects references, and Awake runs last.
 */
#include "engine/scene/instantiate.h"

#include <stdexcept>

#include "engine/io/console.h"

namespace engine {

namespace {

SceneObject* CopyTree(SceneObject* original, SceneObject* parent, CloneMap& map,
                      std::vector<Component*>& copies) {
  SceneObject* copy = SceneObject::Create(original->Name(), parent);
  if (!original->ActiveSelf()) copy->SetActive(false);
  map.AddObject(original, copy);
  for (auto& c : original->Components()) {
    if (c->IsDestroyed()) continue;
    auto clone = c->Clone();
    if (!clone) {
      Console::Warning("cannot copy component " + c->TypeName() + " of " + original->Name() + "; left out");
      continue;
    }
    // Awake is held back because references still point at the originals until the whole tree is
    // mapped.
    Component* attached = copy->AttachWithoutAwake(std::move(clone));
    map.AddComponent(c.get(), attached);
    copies.push_back(attached);
  }
  for (auto& child : original->Children()) {
    if (child->IsDestroyed()) continue;
    CopyTree(child.get(), copy, map, copies);
  }
  return copy;
}

}  // namespace

SceneObject* Instantiate(SceneObject* original, SceneObject* parent) {
  if (!original) throw std::invalid_argument("Instantiate of a null object");
  CloneMap map;
  std::vector<Component*> copies;
  SceneObject* copy = CopyTree(original, parent, map, copies);
  // This needs the complete map: a component may refer to a sibling or child that was copied after
  // it.
  for (Component* c : copies) c->RemapReferences(map);
  copy->RunPendingAwake();
  return copy;
}

}  // namespace engine
