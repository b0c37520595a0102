#include "engine/widgets/color.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace engine {

std::optional<Color> Color::FromHex(const std::string& text) {
  std::string s = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (s.size() != 6 && s.size() != 8) return std::nullopt;
  // Checked by hand because stoul also accepts signs, leading spaces and a 0x prefix.
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  uint32_t v = static_cast<uint32_t>(std::stoul(s, nullptr, 16));
  if (s.size() == 6) v = (v << 8) | 0xff;
  return FromRgba32(v);
}

void to_json(nlohmann::json& j, const Color& c) { j = nlohmann::json::array({c.r, c.g, c.b, c.a}); }

void from_json(const nlohmann::json& j, Color& c) {
  if (j.is_string()) {
    auto parsed = Color::FromHex(j.get<std::string>());
    if (!parsed) throw std::invalid_argument("not a colour: " + j.dump() + " (expected \"#RRGGBB\" or \"#RRGGBBAA\")");
    c = *parsed;
    return;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (auto& v : j) {
      if (!v.is_number()) throw std::invalid_argument("not a colour: " + j.dump());
    }
    c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return;
  }
  throw std::invalid_argument("not a colour: " + j.dump() + " (expected \"#RRGGBB\" or [r, g, b, a])");
}

std::string Color::ToHex() const {
  // Clamping keeps each channel to two digits; 0.5 becomes 127.5, rounds to 128 and prints as 80.
  auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
  return buf;
}

}  // namespace engine
