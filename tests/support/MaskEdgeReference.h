#pragma once

// The mask-edge light effects' formulas on the CPU (mask contour, inner glow,
// mask outline, electric spark), in floats 0..1 on straight colours, for
// checking what src/shaders/light.glsl draws, and the distance field they
// read. Each takes the values the pass's block carries and what the pass
// samples at the pixel (the distance, the blurred mask, the pattern): the
// twins hold where the prepared images have the layer's size.

#include <array>
#include <cstdint>
#include <vector>

namespace maskedgeref {

using Colour = std::array<float, 4>;
using Bytes = std::array<uint8_t, 4>;

Colour fromBytes(const Bytes& p);
// Rounded and clamped.
Bytes toBytes(const Colour& c);

// Straight `top` over `bottom`; `bottom` where nothing shows.
Colour over(const Colour& top, const Colour& bottom);
// The effect where `erased` is 0, the layer where it is 1.
Colour finish(const Colour& effect, const Colour& layer, float erased);

struct Band {
  float diagonal;
  float bandStart;
  float bandEnd;
  float fadeLimit;
  float fill;
  int lineCount;
};

// Colours by ramp position; read with linear filtering and clamped edges.
using Ramp = std::vector<Bytes>;

Colour contour(const Colour& layer, float distance, const Band& band, const Ramp& ramp);
Colour innerGlow(const Colour& layer, float distance, const Band& band, const Ramp& ramp);
Colour outline(const Colour& layer, float blurredAlpha, const std::array<float, 3>& colour, float glow,
               int blurSourceScale);

struct Spark {
  float constantHalf;
  float width;
  float spreadFactor;
  float distortion;
  float details;
  float fill;
  std::array<float, 3> colour;
};
Colour spark(const Colour& layer, float blurredAlpha, const Bytes& pattern, const Spark& spark);

// Exact Euclidean distances in pixels to the nearest seed; 65504 everywhere
// without one.
std::vector<float> distanceField(const std::vector<bool>& seeds, int width, int height);
float halfToFloat(uint16_t half);

}  // namespace maskedgeref
