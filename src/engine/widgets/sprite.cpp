/*
 * Builds a sprite as large as its texture, or zero by zero without one.
 */
#include "engine/widgets/sprite.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<const Texture> texture, std::string name) {
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  if (texture) {
    s->width = texture->width;
    s->height = texture->height;
  }
  // Moved last, since the size is read through it.
  s->texture = std::move(texture);
  return s;
}

}  // namespace engine
