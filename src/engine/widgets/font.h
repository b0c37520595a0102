// A font as text labels use it: a family list for the text renderer (the
// first family that has a character draws it). The default is DejaVu Sans
// with Droid Sans Fallback behind it for Chinese, Japanese and Korean.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/change_count.h"

namespace engine {

// The families note their changes (see ChangeCounted): labels in the font
// are drawn again when they change in place.
struct Font : ChangeCounted {
  Font() = default;
  Font(std::string name_, std::string families_) : name(std::move(name_)), families{this, std::move(families_)} {}

  std::string name;
  Noted<std::string> families{this, "DejaVu Sans, Droid Sans Fallback"};

  // The font every label uses unless its template names another.
  static std::shared_ptr<Font> Default();
  static std::shared_ptr<Font> Named(std::string name, std::string families);
};

}  // namespace engine
