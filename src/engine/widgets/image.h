// An image: a sprite (or a plain colour when it has none) drawn into its
// rectangle, tinted by its colour. The override sprite, when set, is shown
// instead of the sprite (buttons swap sprites this way). A filled image shows
// only the fillAmount fraction of itself, from its fill origin.
#pragma once

#include <memory>

#include "engine/widgets/graphic.h"
#include "engine/widgets/sprite.h"

namespace engine {

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class ImageFillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic {
 public:
  using Type = ImageType;
  using FillMethod = ImageFillMethod;
  // Fill origins: horizontal Left = 0, Right = 1; vertical Bottom = 0, Top = 1;
  // radial 360 Bottom = 0, Right = 1, Top = 2, Left = 3.

  Image() = default;
  Image(const Image&) = default;

  std::shared_ptr<Sprite> sprite;
  std::shared_ptr<Sprite> overrideSprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  // The filled fraction; read through FillAmount, which keeps it in 0..1.
  float fillAmount = 1;

  float FillAmount() const;
  void SetFillAmount(float amount);

  void SetSprite(std::shared_ptr<Sprite> s) { sprite = std::move(s); }
  void SetOverrideSprite(std::shared_ptr<Sprite> s) { overrideSprite = std::move(s); }
  // What is drawn: the override sprite when set, else the sprite.
  const std::shared_ptr<Sprite>& ActiveSprite() const { return overrideSprite ? overrideSprite : sprite; }

  std::string TypeName() const override { return "Image"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Image>(*this); }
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

#include "engine/widgets/widget_reflect.h"
namespace engine {
SKYLOFT_REFLECT_ENUM(ImageType, "engine.ImageType", Simple, Sliced, Tiled, Filled)
SKYLOFT_REFLECT_ENUM(ImageFillMethod, "engine.ImageFillMethod", Horizontal, Vertical, Radial90, Radial180, Radial360)
SKYLOFT_REFLECT_BEGIN(Image, "engine.Image")
SKYLOFT_REFLECT_GRAPHIC_FIELDS(Image)
r.Field("sprite", &Image::sprite);
// "type" names the component in a template; the image's kind is "imageType".
r.Field("imageType", &Image::type);
r.Field("fillMethod", &Image::fillMethod);
r.Field("fillOrigin", &Image::fillOrigin);
r.Field("fillClockwise", &Image::fillClockwise);
r.Field("preserveAspect", &Image::preserveAspect);
r.Field("fillAmount", &Image::fillAmount);
SKYLOFT_REFLECT_END()
SKYLOFT_REFLECT_BEGIN(RaycastTarget, "engine.RaycastTarget")
SKYLOFT_REFLECT_GRAPHIC_FIELDS(RaycastTarget)
SKYLOFT_REFLECT_END()
}  // namespace engine
