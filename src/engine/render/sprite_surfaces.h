// The cairo surfaces of the textures sprites show: one per texture, and
// tinted copies (icons tinted by their widget) by texture and colour. A
// surface is kept while its texture lives.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/image/color.h"
#include "engine/image/texture.h"

namespace engine {

class SpriteSurfaces {
 public:
  SpriteSurfaces() = default;
  SpriteSurfaces(const SpriteSurfaces&) = delete;
  SpriteSurfaces& operator=(const SpriteSurfaces&) = delete;
  ~SpriteSurfaces();

  cairo_surface_t* Plain(const std::shared_ptr<const Texture>& t);
  // The texture multiplied by the colour (its alpha aside), the colour
  // rounded to whole 8-bit steps.
  cairo_surface_t* Tinted(const std::shared_ptr<const Texture>& t, const Color& c);
  // Frees the surfaces of textures that are gone.
  void Prune();

 private:
  struct Cached {
    std::weak_ptr<const Texture> texture;
    cairo_surface_t* surface = nullptr;
  };
  void ClearTinted();

  std::unordered_map<const Texture*, Cached> plain_;
  // Emptied when it grows past a few dozen (fades make many).
  std::map<std::pair<const Texture*, uint32_t>, Cached> tinted_;
};

}  // namespace engine
