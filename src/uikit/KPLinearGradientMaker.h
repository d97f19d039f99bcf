#pragma once

// Paints a horizontal colour ramp with any number of stops into a CPU image,
// easing between neighbouring stops along a half cosine. Every gradient kept
// as stops becomes pixels here (previews, 256 by 1 lookup images).
//
// Stops come as two lists of 32-bit floats: the colours, four numbers (red,
// green, blue, alpha, 0..1) per stop from the left end to the right end, and
// the positions (0..1) of the inner stops only; the first and last stops sit
// at the two edges. The output is fixed to the bit: quotients, products and
// sums are single precision, the sines double precision, and each channel is
// truncated, so a ramp may fall one short of a stop's value (the last pixel
// of a two-stop ramp stops one step before the right colour).
//
// Any input paints something defined: colour numbers wrap to their low byte
// (1.1 gives 24, -1 gives 1), no colours give transparent black, and
// positions that are not a number (read as 0), lie outside 0..1 or descend are
// first clamped into 0..1 and raised to the largest position before them.

#include <array>
#include <span>

#include "core/oZColorFunctions.h"
#include "platform/graphics/Color.h"

class oZImage;

class KPLinearGradientMaker {
 public:
  KPLinearGradientMaker() = delete;

  // Overwrites every pixel of `image` (every row gets the same ramp), then
  // marks the image changed.
  static void paintGradientOnForColorsAtPositions(oZImage& image, std::span<const float> colors,
                                                  std::span<const float> positions);
  // The bytes of stop `index` when the colours hold its four numbers; false
  // and `color` untouched otherwise.
  static bool fillColorForIndexFromColorsIn(int index, std::span<const float> colors, oZRGBAColor& color);
};

// The colour with red and blue exchanged (green and alpha kept).
plat::graphics::Color redBlueSwapped(const plat::graphics::Color& color);
// Red, green and blue in single precision; the fourth lane is 0 (alpha is dropped).
std::array<float, 4> rgbVector(const plat::graphics::Color& color);
