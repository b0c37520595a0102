// A sprite: a rectangle of a texture drawn by images. Shared by every image
// that shows it.
#pragma once

#include <memory>
#include <string>

#include "engine/image/texture.h"
#include "engine/scene/change_count.h"
#include "engine/scene/geometry.h"

namespace engine {

// What decides its pixels notes its changes (see ChangeCounted): images that
// show it are drawn again when it changes in place.
struct Sprite : ChangeCounted {
  std::string name;
  Noted<std::shared_ptr<const Texture>> texture{this};
  // The sprite's area of the texture in pixels, from the texture's top-left.
  Noted<int> x{this, 0};
  Noted<int> y{this, 0};
  Noted<int> width{this, 0};
  Noted<int> height{this, 0};
  // Borders of a sliced sprite in pixels: left, bottom, right, top. Corners
  // keep their size; edges and the middle stretch.
  Noted<float> borderLeft{this, 0}, borderBottom{this, 0}, borderRight{this, 0}, borderTop{this, 0};

  bool HasBorder() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }

  // A sprite over the whole texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<const Texture> texture, std::string name = {});
};

}  // namespace engine
