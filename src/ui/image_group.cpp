/*
 * Puts one sprite of a list on the object's image, which is looked up on demand and then kept.
 */
#include "ui/image_group.h"

#include "engine/scene/scene_object.h"

namespace MyFramework {

engine::Image* ImageGroup::Img() {
  if (!img) img = GetComponent<engine::Image>();
  return img;
}

void ImageGroup::SetImage(int index) {
  if (index < 0 || index >= static_cast<int>(spriteList.size())) return;
  if (auto* image = Img()) image->sprite = spriteList[index];
}

}  // namespace MyFramework
