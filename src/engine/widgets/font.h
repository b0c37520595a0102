// A font as text labels use it: a family list for the text renderer (the
// first family that has a character draws it). The default is DejaVu Sans
// with Droid Sans Fallback behind it for Chinese, Japanese and Korean.
#pragma once

#include <memory>
#include <string>

namespace engine {

struct Font {
  std::string name;
  std::string families = "DejaVu Sans, Droid Sans Fallback";

  // The font every label uses unless its template names another.
  static std::shared_ptr<Font> Default();
  static std::shared_ptr<Font> Named(std::string name, std::string families);
};

}  // namespace engine
