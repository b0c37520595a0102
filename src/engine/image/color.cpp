#include "engine/image/color.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace engine {

std::optional<Color> Color::FromHex(const std::string& text) {
  std::string s = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (s.size() != 6 && s.size() != 8) return std::nullopt;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  uint32_t v = static_cast<uint32_t>(std::stoul(s, nullptr, 16));
  if (s.size() == 6) v = (v << 8) | 0xff;
  return FromRgba32(v);
}

std::string Color::ToHex() const {
  auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
  return buf;
}

}  // namespace engine
