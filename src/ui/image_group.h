// Switches its image between the sprites of a list by index (from code or
// from event bindings in templates).
#pragma once

#include <memory>
#include <vector>

#include "engine/widgets/image.h"
#include "engine/widgets/sprite.h"
#include "engine/widgets/ui_behaviour.h"

namespace MyFramework {

class ImageGroup : public engine::UIBehaviour {
 public:
  ImageGroup() = default;
  ImageGroup(const ImageGroup& o) : engine::UIBehaviour(o), spriteList(o.spriteList) {}

  std::vector<std::shared_ptr<engine::Sprite>> spriteList;

  // The image of the same object, looked up on first use.
  engine::Image* Img();
  // Shows entry `index`; an index outside the list changes nothing.
  void SetImage(int index);

  std::string TypeName() const override { return "ImageGroup"; }
  std::shared_ptr<engine::Component> Clone() const override { return std::make_shared<ImageGroup>(*this); }

 private:
  engine::Image* img = nullptr;
};

}  // namespace MyFramework

#include "engine/assets/widget_types.h"
#include "engine/reflect/reflect.h"
namespace MyFramework {
// "spriteList": [{"asset": "icons/Download"}, ...]
SKYLOFT_REFLECT_BEGIN(ImageGroup, "MyFramework.ImageGroup")
  r.Base<engine::UIBehaviour>();
  r.Field("spriteList", &ImageGroup::spriteList);
SKYLOFT_REFLECT_END()
}  // namespace MyFramework
