#pragma once

// The C++ twins of the colour tools' shader formulas (src/shaders/
// colortools.glsl) and the CPU steps the filters run before a render. The
// twins work in float as the shaders do; tests hold the GPU passes to them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/oZColorFunctions.h"

namespace colortoolmath {

using Rgb = std::array<float, 3>;

constexpr Rgb kLumaWeights{0.299f, 0.587f, 0.114f};

float luma(const Rgb& c);
Rgb clamped(const Rgb& c);
Rgb mixed(const Rgb& a, const Rgb& b, float t);
// Hue (fraction of a turn), saturation, lightness, 0..1 each.
Rgb hslToRgb(float h, float s, float l);
// Hue (fraction of a turn: red 0, green 1/3, blue 2/3; greys 0),
// saturation and value.
Rgb rgbToHsv(const Rgb& c);
Rgb hsvToRgb(const Rgb& hsv);
// A channel 0..1 as the level 0..255 that a lookup is read at.
int levelOf(float x);
// The hue of a colour's levels as a level of the 255-step hue circle
// (rounded; greys 0), in integer arithmetic.
int hueLevelOf(int red, int green, int blue);
Rgb fromBytes(const std::array<uint8_t, 4>& pixel);
// A tool's colour as the pass writes it: each channel clamped and rounded,
// the input's alpha kept.
std::array<uint8_t, 4> toBytes(const Rgb& effect, uint8_t alpha);

// The tools' per-pixel formulas.
Rgb colorize(const Rgb& c, const Rgb& color, float amount);
Rgb temperature(const Rgb& c, float hue, float saturation, float lightness, float strength);
Rgb channelMix(const Rgb& c, const std::array<float, 9>& weights, bool grey);
struct TargetedValues {
  float centerX, centerY, innerFraction, radius, inverseAspect;
  float brightness, contrast, exposure, hueAngle, saturation;
};
// The pixel at layer fraction (u, v).
Rgb targetedAdjust(const Rgb& c, float u, float v, const TargetedValues& values);

// 256 RGBA entries, as the tools' lookup images hold them.
using Lookup = std::array<std::array<uint8_t, 4>, 256>;

// A lookup byte as a signed change, 0 at 127, 1 at 255.
float changeOf(uint8_t byte);
// Colour range: the change of the lookup's bytes (saturation, hue, intensity;
// neutral at 127) by the membership of the pixel's hue, halved where the
// blurred neighbourhood's hue lies outside the range.
Rgb colorRange(const Rgb& c, const Rgb& blurred, const Lookup& lookup);
// Histogram: each channel through its map (R, G, B), then the master map (A).
Rgb histogramMap(const Rgb& c, const Lookup& map);
// Clarity: the luminance (0..248) of a pixel's bytes.
int clarityLuminance(int red, int green, int blue);
struct ClarityValues {
  // Row 0 of the curve image (the four band curves in R, G, B, A) and the
  // centre weight (row 1, R).
  Lookup curves;
  std::array<uint8_t, 256> centreWeight;
  float vibrance, amount;
};
// `shares`: the blurred band map's four channels at the pixel, 0..1.
Rgb clarity(const Rgb& c, const std::array<float, 4>& shares, const ClarityValues& values);
// Recover: the luminance level of a pixel's bytes, as the blurs' source holds
// it.
int recoverLevel(int red, int green, int blue);
struct RecoverValues {
  Lookup lookup;
  float shadow3, highlight3, details;
};
// `wide` and `narrow`: the blurred luminance at the pixel, 0..1.
Rgb recover(const Rgb& c, float wide, float narrow, const RecoverValues& values);
// Colour map's column in a ramp `width` columns wide for a pixel whose
// channels sum to s: int(clamp(s x scale + bias, 0.5, limit)), which is the
// column nearest to (the mean of the channels plus the level's offset,
// clamped into 0..1) x (width - 1), folded into one multiply and add.
struct ColorMapIndexing {
  float scale, bias, limit;
};
ColorMapIndexing colorMapIndexing(size_t width, float levelOffset);
size_t colorMapColumn(float channelSum, const ColorMapIndexing& indexing);
// Colour map: the ramp's entry for the pixel (the row's column at the mean
// of the channels plus the offset), mixed by the amount; the alpha factor the
// ramp's alpha gives.
struct ColorMapped {
  Rgb color;
  float alphaFactor;
};
ColorMapped colorMap(const Rgb& c, const std::vector<std::array<uint8_t, 4>>& ramp, float amount,
                     float levelOffset);

}  // namespace colortoolmath
