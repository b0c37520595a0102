// Colours with float channels from 0 to 1, straight (not premultiplied) alpha.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  // "#RRGGBB" or "#RRGGBBAA" (the "#" optional); none for anything else.
  static std::optional<Color> FromHex(const std::string& text);
  // 0xRRGGBBAA.
  static constexpr Color FromRgba32(uint32_t v) {
    return {((v >> 24) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, (v & 0xff) / 255.0f};
  }
  std::string ToHex() const;  // "#RRGGBBAA"

  static constexpr Color Lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
  friend constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
  friend constexpr Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
  friend constexpr bool operator==(Color x, Color y) = default;
};

// Whether two colours differ by less than `eps` in every channel.
inline bool NearlyEqual(Color x, Color y, float eps = 1.0f / 512) {
  auto close = [eps](float p, float q) { return p - q < eps && q - p < eps; };
  return close(x.r, y.r) && close(x.g, y.g) && close(x.b, y.b) && close(x.a, y.a);
}

}  // namespace engine
