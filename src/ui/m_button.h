// A button whose reaction to its interaction state reaches every graphic
// under it (background, icon, label), not only its target graphic: made
// non-interactable, all of them fade to the disabled colour together.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/widgets/button.h"
#include "engine/widgets/graphic.h"

namespace MyFramework {

class MButton : public engine::Button {
 public:
  MButton() = default;
  MButton(const MButton& o) : engine::IEventSystemHandler(), engine::Button(o), transitionTargets(o.transitionTargets) {}

  // Every graphic on the button's object and its descendants that was active
  // when the button was created, the button's own first.
  std::vector<engine::Graphic*> transitionTargets;

  void Awake() override;

  void StartColorTweenInternal(engine::Color targetColor, bool instant);
  void DoSpriteSwapInternal(std::shared_ptr<engine::Sprite> newSprite);
  void TriggerAnimationInternal(const std::string& triggername);

  std::string TypeName() const override { return "MButton"; }
  std::shared_ptr<engine::Component> Clone() const override { return std::make_shared<MButton>(*this); }
  void RemapReferences(const engine::CloneMap& map) override;

 protected:
  void DoStateTransition(SelectionState state, bool instant) override;

 private:
  // Liveness of each target: a graphic destroyed later is skipped.
  std::vector<std::weak_ptr<void>> targetsAlive_;
};

}  // namespace MyFramework

#include "engine/assets/widget_types.h"
#include "engine/reflect/reflect.h"
namespace MyFramework {
SKYLOFT_REFLECT_BEGIN(MButton, "MyFramework.MButton")
  r.Base<engine::Button>();
SKYLOFT_REFLECT_END()
}  // namespace MyFramework
