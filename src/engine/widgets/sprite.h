// A sprite: a rectangle of a texture drawn by images. Shared by every image
// that shows it.
#pragma once

#include <memory>
#include <string>

#include "engine/image/texture.h"
#include "engine/scene/geometry.h"

namespace engine {

struct Sprite {
  std::string name;
  std::shared_ptr<const Texture> texture;
  // The sprite's area of the texture in pixels, from the texture's top-left.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Borders of a sliced sprite in pixels: left, bottom, right, top. Corners
  // keep their size; edges and the middle stretch.
  float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;

  bool HasBorder() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }

  // A sprite over the whole texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<const Texture> texture, std::string name = {});
};

}  // namespace engine
