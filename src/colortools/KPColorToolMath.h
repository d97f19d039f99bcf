#pragma once

// The C++ twins of the colour tools' shader formulas (src/shaders/
// colortools.glsl) and the CPU steps the filters run before a render. The
// twins work in float as the shaders do; tests hold the GPU passes to them.

#include <array>
#include <cstdint>

#include "core/oZColorFunctions.h"

namespace colortoolmath {

using Rgb = std::array<float, 3>;

constexpr Rgb kLumaWeights{0.299f, 0.587f, 0.114f};

float luma(const Rgb& c);
Rgb clamped(const Rgb& c);
Rgb mixed(const Rgb& a, const Rgb& b, float t);
// Hue (fraction of a turn), saturation, lightness, 0..1 each.
Rgb hslToRgb(float h, float s, float l);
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

}  // namespace colortoolmath
