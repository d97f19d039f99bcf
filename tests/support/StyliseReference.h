#pragma once

// The stylise passes' formulas on the CPU, in floats 0..1 on straight
// colours, for checking what src/shaders/stylise.glsl draws. Each takes the
// values the pass's block carries.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace styliseref {

using Rgb = std::array<float, 3>;
using Bytes = std::array<uint8_t, 4>;

// Straight bytes as 0..1 colour, and back (rounded, clamped).
Rgb fromBytes(const Bytes& p);
Bytes toBytes(const Rgb& c, uint8_t alpha);
// The texture coordinate of the centre of pixel i of n.
float pixelCentre(int i, int n);

// Noise texel (red, green bytes) averaged and centred on 0, times twice the
// amplitude, added to every channel.
Rgb grain(const Rgb& c, uint8_t noiseRed, uint8_t noiseGreen, float amplitude);
// White where the luma (0.299, 0.587, 0.114) reaches the threshold.
Rgb threshold(const Rgb& c, float value);
// Each channel rounded to one of floor(levels x 14) + 2 levels.
Rgb posterize(const Rgb& c, float levels);
// The band colour of the pixel centred at (x, y) of a w x h image, or
// nothing where the layer shows.
std::optional<Rgb> frameBand(float x, float y, float w, float h, float totalWidth, float outerWidth,
                             const Rgb& inner, const Rgb& outer);
Rgb colorFill(const Rgb& c, const Rgb& fill, float amount);

// The ramp position of the linear fill at texture coordinate (u, v): the
// signed distance from the line through `preLine1` (x1, y1, x2, y2) over
// |point2 - point1|, clamped to 0..1.
float linearColorX(float u, float v, const std::array<float, 4>& preLine1, const std::array<float, 2>& point1,
                   const std::array<float, 2>& point2);
// The radial fill's: the squared radius in units of the ellipse, 1 outside.
float radialColorX(float u, float v, const std::array<float, 2>& center, const std::array<float, 2>& size,
                   float angle, float aspect);
// A 1-pixel-high ramp read with linear filtering and clamped edges at x.
Rgb rampAt(const std::vector<Bytes>& ramp, float x);
// The gradient colour blended over the layer colour in mode `mode` at `alpha`.
Rgb gradientOver(const Rgb& layer, const Rgb& gradient, int mode, float alpha);

}  // namespace styliseref
