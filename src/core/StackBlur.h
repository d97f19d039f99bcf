#pragma once

// The StackBlur of the CPU images: a weighted running sum over a window of
// 2r + 1 samples (weights 1 .. r + 1 .. 1), edges repeated, horizontal pass then
// vertical pass, each output the sum over (r + 1)^2. The cost per pixel does not
// depend on the radius. Works in place on interleaved 8-bit pixels; the caller
// picks the channels (RGB of RGBA, all four, alpha alone, or one channel).

#include <cstdint>

namespace core {

class StackBlur {
 public:
  // Channels blurred within each pixel of `stride` bytes.
  enum class Channels { RGBOfRGBA, RGBAOfRGBA, AlphaOfRGBA, Single };
  enum class Passes { Both, HorizontalOnly, VerticalOnly };

  // Radii with a multiplier and shift table entry.
  static constexpr int kMaxTableRadius = 254;
  // Above this the running sums could outgrow 64 bits; larger radii blur as it.
  static constexpr int kMaxDivisionRadius = 1 << 20;

  // Divides by (r + 1)^2 as (sum × multiplier(r)) >> shift(r), radius 1..254
  // (larger radii use 254). Does nothing for a radius below 1 or an empty image.
  static void blurWithTable(uint8_t* pixels, int width, int height, Channels channels, int radius,
                            Passes passes = Passes::Both);
  // Divides by (r + 1)^2 exactly; any radius from 1 (larger than
  // kMaxDivisionRadius counts as it).
  static void blurWithDivision(uint8_t* pixels, int width, int height, Channels channels, int radius,
                               Passes passes = Passes::Both);

  static uint32_t multiplier(int radius);
  static int shift(int radius);
};

}  // namespace core
