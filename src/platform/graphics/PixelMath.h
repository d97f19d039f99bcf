#pragma once

// Byte arithmetic shared by the conversions between straight and
// premultiplied pixels. Internal to the graphics layer.

#include <cstdint>
#include <span>

#include "platform/graphics/Color.h"

namespace plat::graphics {

// Limits on pixel sizes we agree to allocate (a 32768-pixel side, 256 Mpx).
inline constexpr int kMaxPixelSide = 32768;
inline constexpr int64_t kMaxPixelCount = int64_t{1} << 28;

// a * b / 255, rounded to nearest.
inline uint8_t multiplyBytes(unsigned a, unsigned b) {
  const unsigned t = a * b + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// value * 255 / alpha, rounded to nearest and clamped; 0 when alpha is 0.
inline uint8_t divideByAlpha(unsigned value, unsigned alpha) {
  if (alpha == 0) return 0;
  const unsigned result = (value * 255 + alpha / 2) / alpha;
  return static_cast<uint8_t>(result > 255 ? 255 : result);
}

uint8_t toByte(double unit);
Rgba8 toRgba8(const Color& color);

// RGBA8 in memory order; alpha is the fourth byte.
void premultiplyInPlace(std::span<uint8_t> rgba);
void unpremultiplyInPlace(std::span<uint8_t> rgba);

}  // namespace plat::graphics
