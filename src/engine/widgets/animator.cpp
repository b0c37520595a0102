/*
 * Turns triggers into state changes: they collect in a set until Evaluate runs, from Update or a
 * direct call. A trigger that leads to a state is consumed, and the state's tint, if present, is
 * started before listeners are told.
 */
#include "engine/widgets/animator.h"

#include "engine/scene/scene_object.h"
#include "engine/widgets/graphic.h"

namespace engine {

const AnimatorController::State* AnimatorController::FindByTrigger(const std::string& trigger) const {
  for (auto& s : states) {
    if (s.trigger == trigger) return &s;
  }
  return nullptr;
}

bool Animator::IsActiveAndEnabled() const {
  auto* obj = GetSceneObject();
  return enabled && !IsDestroyed() && obj && obj->ActiveInHierarchy();
}

void Animator::Awake() {
  if (controller && !controller->states.empty() && state_.empty()) state_ = controller->states.front().name;
}

void Animator::SetTrigger(const std::string& name) { triggers_.insert(name); }
void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }

// One pass handles all set triggers in string order, so if "a" and "b" both lead to states, b's
// state is the one that remains.
void Animator::Evaluate() {
  if (!controller || !IsActiveAndEnabled()) return;
  // Triggers without a state stay set until reset, as they would wait for a
  // transition that uses them.
  for (auto it = triggers_.begin(); it != triggers_.end();) {
    const auto* s = controller->FindByTrigger(*it);
    if (!s) {
      ++it;
      continue;
    }
    it = triggers_.erase(it);
    state_ = s->name;
    if (s->tint) {
      for (auto* g : GetSceneObject()->GetComponents<Graphic>()) g->CrossFadeColor(*s->tint, s->duration, true, true);
    }
    onStateEntered.Invoke(state_);
  }
}

}  // namespace engine
