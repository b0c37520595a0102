// An image: a sprite (or a plain colour when it has none) drawn into its
// rectangle, tinted by its colour. The override sprite, when set, is shown
// instead of the sprite (buttons swap sprites this way). A filled image shows
// only the fillAmount fraction of itself, from its fill origin.
#pragma once

#include <memory>

#include "engine/widgets/graphic.h"
#include "engine/widgets/sprite.h"

namespace engine {

class Image : public Graphic {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // Fill origins: horizontal Left = 0, Right = 1; vertical Bottom = 0, Top = 1;
  // radial 360 Bottom = 0, Right = 1, Top = 2, Left = 3.

  Image() = default;
  Image(const Image&) = default;

  Noted<std::shared_ptr<Sprite>> sprite{this};
  Noted<std::shared_ptr<Sprite>> overrideSprite{this};
  Noted<Type> type{this, Type::Simple};
  Noted<FillMethod> fillMethod{this, FillMethod::Radial360};
  Noted<int> fillOrigin{this, 0};
  Noted<bool> fillClockwise{this, true};
  Noted<bool> preserveAspect{this, false};

  float FillAmount() const { return fillAmount_; }
  // Clamped to 0..1.
  void SetFillAmount(float amount);

  void SetSprite(std::shared_ptr<Sprite> s) { sprite = std::move(s); }
  void SetOverrideSprite(std::shared_ptr<Sprite> s) { overrideSprite = std::move(s); }
  // What is drawn: the override sprite when set, else the sprite.
  const std::shared_ptr<Sprite>& ActiveSprite() const { return overrideSprite ? overrideSprite.Get() : sprite.Get(); }

  std::string TypeName() const override { return "Image"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Image>(*this); }

 private:
  float fillAmount_ = 1;
};

// A graphic that draws nothing but takes pointer hits (an invisible touch
// area).
class RaycastTarget : public Graphic {
 public:
  RaycastTarget() = default;
  RaycastTarget(const RaycastTarget&) = default;
  std::string TypeName() const override { return "RaycastTarget"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<RaycastTarget>(*this); }
};

}  // namespace engine
