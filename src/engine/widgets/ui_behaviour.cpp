#include "engine/widgets/ui_behaviour.h"

#include "engine/scene/scene_object.h"

namespace engine {

bool UIBehaviour::IsActive() const {
  auto* obj = GetSceneObject();
  return enabled_ && !IsDestroyed() && obj && obj->ActiveInHierarchy();
}

void UIBehaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  NoteChange();
  OnEnabledChanged();
}

RectTransform* UIBehaviour::GetRectTransform() const { return engine::GetRectTransform(GetSceneObject()); }

RectTransform* RequireRectTransform(SceneObject* obj) {
  if (!obj) return nullptr;
  if (auto* rt = obj->GetComponent<RectTransform>()) return rt;
  return obj->AddComponent<RectTransform>();
}

}  // namespace engine
