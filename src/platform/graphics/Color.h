#pragma once

#include <cstdint>

namespace plat::graphics {

// A straight (not premultiplied) sRGB colour, components 0..1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color white(double alpha = 1) { return {1, 1, 1, alpha}; }
  static constexpr Color black(double alpha = 1) { return {0, 0, 0, alpha}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color fromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
  }
  constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }

  friend bool operator==(const Color&, const Color&) = default;
};

// One pixel of straight RGBA8, in memory order.
struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

}  // namespace plat::graphics
