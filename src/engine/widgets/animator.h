// An animator with triggers. Its controller (the animation graph) is a set
// of named states and the trigger that leads into each; setting a trigger
// moves the animator into that trigger's state at its next update, which
// consumes the trigger. A state may tint the graphics of its object.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/image/color.h"
#include "engine/widgets/ui_event.h"

namespace engine {

struct AnimatorController {
  struct State {
    std::string name;
    std::string trigger;         // the trigger that leads into this state
    std::optional<Color> tint;   // tint of the object's graphics in this state
    float duration = 0;          // seconds of the tint's cross-fade
  };
  std::string name;
  std::vector<State> states;  // the first is where the animator starts
  const State* FindByTrigger(const std::string& trigger) const;
};

class Animator : public Component {
 public:
  Animator() = default;
  Animator(const Animator& o) : Component(o), enabled(o.enabled), controller(o.controller) {}

  bool enabled = true;
  std::shared_ptr<AnimatorController> controller;

  // Whether an animation graph is bound.
  bool HasController() const { return controller != nullptr; }
  bool IsActiveAndEnabled() const;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }
  const std::string& CurrentState() const { return state_; }
  // Applies the triggers that are set (at once, without waiting for the
  // next frame).
  void Evaluate();

  // Raised with the name of each state entered.
  UIEvent<std::string> onStateEntered;

  void Awake() override;
  void Update() override { Evaluate(); }

  std::string TypeName() const override { return "Animator"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Animator>(*this); }

 private:
  std::set<std::string> triggers_;
  std::string state_;
};

}  // namespace engine
