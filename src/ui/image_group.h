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

#include "engine/assets/template_properties.h"
#include "engine/assets/template_references.h"
#include "engine/reflect/reflect.h"
namespace MyFramework {
SKYLOFT_REFLECT_BEGIN(ImageGroup, "MyFramework.ImageGroup")
SKYLOFT_REFLECT_END()
// "spriteList": [{"asset": "icons/Download"}, ...]
inline const bool kImageGroupTemplateSettings = [] {
  engine::TemplateProperties::Add<ImageGroup>("spriteList", [](ImageGroup& g, const nlohmann::json& j) {
    if (!j.is_array()) throw std::runtime_error("expected a list of sprites, found " + j.dump());
    g.spriteList.clear();
    for (auto& s : j) {
      auto asset = engine::AssetOrigins::Load(s, typeid(engine::Sprite));
      g.spriteList.push_back(asset ? asset->As<engine::Sprite>() : nullptr);
    }
  });
  return true;
}();
}  // namespace MyFramework
