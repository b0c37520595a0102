#include "engine/widgets/font.h"

namespace engine {

std::shared_ptr<Font> Font::Default() {
  static const auto font = std::make_shared<Font>("Default", "DejaVu Sans, Droid Sans Fallback");
  return font;
}

std::shared_ptr<Font> Font::Named(std::string name, std::string families) {
  return std::make_shared<Font>(std::move(name), std::move(families));
}

}  // namespace engine
