/*
 * Computes on the CPU what an adjustment does to one pixel, as plain arithmetic that results can
 * be compared with. The public entry passes the colour to a dispatcher that picks the formula by
 * the adjustment's function name and reads its numbers from params or its lookup table. Some
 * formulas also use a second pixel, own, as their source of noise, mask or colour. Results are not
 * clamped, and alpha passes through.
 */
#include "support/AdjustReference.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace adjustref {

namespace {

using blendref::Rgb;
using blendref::Rgba;

float grey(const Rgb& c) {
  return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

// Scales a table value by 255. The at call throws for a column past the table's end instead of
// reading beyond it.
float entry(const Adjustment& a, size_t column, size_t channel) {
  return a.table.at(column)[channel] / 255.0f;
}

// Each channel is looked up in its own column after clamping, so the index stays within 0 to 255.
// An input of 0.5 gives 127.5 and reads column 128.
Rgb lookUp(const Adjustment& a, const Rgb& c) {
  Rgb out{};
  for (size_t k = 0; k < 3; ++k)
    out[k] = entry(a, size_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255)), k);
  return out;
}

Rgb rotateHsv(const Rgb& c, float h, float s) {
  const float v = 1, u = s * std::cos(h), w = s * std::sin(h);
  const float m[3][3] = {
      {0.299f * v + 0.701f * u + 0.168f * w, 0.587f * v - 0.587f * u + 0.330f * w,
       0.114f * v - 0.114f * u - 0.497f * w},
      {0.299f * v - 0.299f * u - 0.328f * w, 0.587f * v + 0.413f * u + 0.035f * w,
       0.114f * v - 0.114f * u + 0.292f * w},
      {0.299f * v - 0.3f * u + 1.25f * w, 0.587f * v - 0.588f * u - 1.05f * w,
       0.114f * v + 0.886f * u - 0.203f * w},
  };
  Rgb out{};
  for (size_t r = 0; r < 3; ++r) out[r] = m[r][0] * c[0] + m[r][1] * c[1] + m[r][2] * c[2];
  return out;
}

Rgb selective(const Adjustment& a, const Rgb& c) {
  Rgb hsi = blendref::toHsi(c);
  // The clamped copy serves the hue lookup alone; the colour being adjusted keeps its full range.
  Rgb clamped = c;
  for (auto& v : clamped) v = std::clamp(v, 0.0f, 1.0f);
  // Columns 256 to 511 hold the strength for each hue, and column 0 holds the three settings.
  const float amount = entry(a, 256 + size_t(std::floor(hueFraction(clamped) * 255 + 0.5f)), 0);
  const float sat = entry(a, 0, 0), rot = entry(a, 0, 1), inten = entry(a, 0, 2);
  // Must precede the next line, because it uses the saturation before that is scaled. A grey has
  // saturation 0, so its intensity stays unchanged.
  hsi[2] *= 1 + (2 * inten - 1) * amount * std::pow(hsi[1], 0.2f);
  hsi[1] *= 1 + (2 * sat - 1) * amount;
  const float pi = std::numbers::pi_v<float>;
  const float phi = rot < 0.5f ? pi * (0.5f - rot) * 2 : -pi * (rot - 0.5f) * 2;
  return rotateHsv(blendref::fromHsi(hsi), phi * amount, 1);
}

// Weights map 0.5 to 0 and 0.75 to 1, and p[0] blends the result towards its grey.
Rgb mixer(const std::array<float, 10>& p, const Rgb& c) {
  Rgb out{};
  for (size_t r = 0; r < 3; ++r) {
    out[r] = 0;
    for (size_t k = 0; k < 3; ++k) out[r] += (p[1 + 3 * r + k] - 0.5f) * 4 * c[k];
  }
  const float g = 0.3333f * (out[0] + out[1] + out[2]);
  for (auto& v : out) v += (g - v) * p[0];
  return out;
}

Rgb adjusted(const Adjustment& a, const Rgb& c, const Rgba& own) {
  const auto& p = a.params;
  const std::string& f = a.function;
  if (f == "adjustPixelBrightness" || f == "adjustPixelExposure" || f == "adjustPixelCurve" ||
      f == "adjustPixelLevels")
    return lookUp(a, c);
  if (f == "adjustPixelBalance") {
    Rgb yiq = blendref::toYiq(lookUp(a, c));
    yiq[0] = blendref::toYiq(c)[0];
    return blendref::fromYiq(yiq);
  }
  if (f == "adjustPixelLookup") {
    const float g = grey(c), w = p[2] * p[1];
    return lookUp(a, {c[0] + (g - c[0]) * w, c[1] + (g - c[1]) * w, c[2] + (g - c[2]) * w});
  }
  if (f == "adjustPixelColorMap") {
    const float lum = std::clamp(0.3333f * (c[0] + c[1] + c[2]) + p[0], 0.0f, 1.0f);
    const auto column = size_t(std::lround(lum * 255));
    return {entry(a, column, 0), entry(a, column, 1), entry(a, column, 2)};
  }
  if (f == "adjustPixelSelective") return selective(a, c);
  if (f == "adjustPixelSaturation") {
    const float g = grey(c);
    return {g + (c[0] - g) * p[0], g + (c[1] - g) * p[0], g + (c[2] - g) * p[0]};
  }
  if (f == "adjustPixelPosterize") {
    // The small constant keeps the step above zero at p[0] = 1. With 0.8 the step is 0.20391, so a
    // luma of 0.5 falls to 0.40782.
    const float step = 1 - p[0] + 0.00391f;
    Rgb yiq = blendref::toYiq(c);
    yiq[0] = std::floor(yiq[0] / step) * step;
    return blendref::fromYiq(yiq);
  }
  if (f == "adjustPixelInvert")
    return {c[0] + (1 - 2 * c[0]) * p[0], c[1] + (1 - 2 * c[1]) * p[1], c[2] + (1 - 2 * c[2]) * p[2]};
  if (f == "adjustPixelSolidColor") return {p[0], p[1], p[2]};
  if (f == "adjustPixelThreshold") {
    const float v = grey(c) >= p[0] ? 1.0f : 0.0f;
    return {v, v, v};
  }
  if (f == "adjustPixelMixer") return mixer(p, c);
  if (f == "adjustPixelGrain") {
    const float offset = own[1] <= p[1] ? p[0] * (1 - 2 * own[0]) : 0.0f;
    return {c[0] + offset, c[1] + offset, c[2] + offset};
  }
  if (f == "adjustPixelVignette")
    return {c[0] + (p[0] - c[0]) * own[0], c[1] + (p[0] - c[1]) * own[0], c[2] + (p[0] - c[2]) * own[0]};
  if (f == "adjustPixelGradientL") return {own[0], own[1], own[2]};
  // An unknown function name leaves the colour unchanged.
  return c;
}

}  // namespace

float hueFraction(const blendref::Rgb& c) {
  const float high = std::max({c[0], c[1], c[2]});
  const float range = high - std::min({c[0], c[1], c[2]});
  // Greys have no hue, and returning here avoids dividing by zero.
  if (range <= 0) return 0;
  // Adding 6 before fmod wraps negative values: (1, 0, 0.5) gives 5.5, hence 0.917.
  float h = high == c[0]   ? std::fmod((c[1] - c[2]) / range + 6, 6.0f)
            : high == c[1] ? (c[2] - c[0]) / range + 2
                           : (c[0] - c[1]) / range + 4;
  return h / 6;
}

blendref::Rgba adjustPixel(const Adjustment& adjustment, const blendref::Rgba& bottom,
                           const blendref::Rgba& own) {
  const Rgb rgb = adjusted(adjustment, {bottom[0], bottom[1], bottom[2]}, own);
  return {rgb[0], rgb[1], rgb[2], bottom[3]};
}

}  // namespace adjustref
