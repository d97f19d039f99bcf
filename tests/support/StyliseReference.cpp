/*
 * Recomputes the stylise effects one pixel at a time in functions that keep no state. Bytes become
 * floats through fromBytes, go through a formula and return through toBytes, which takes alpha
 * separately because the colours carry none. For a gradient fill, linearColorX or radialColorX
 * gives a position, rampAt turns it into a colour and gradientOver blends that over the layer.
 */
#include "support/StyliseReference.h"

#include <algorithm>
#include <cmath>

#include "support/BlendReference.h"

namespace styliseref {

namespace {

Rgb clamped(const Rgb& c) {
  return {std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f), std::clamp(c[2], 0.0f, 1.0f)};
}

}  // namespace

Rgb fromBytes(const Bytes& p) {
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

Bytes toBytes(const Rgb& c, uint8_t alpha) {
  // Clamping first keeps the rounded values within a byte; 0.5 becomes 127.5 and rounds to 128.
  const Rgb k = clamped(c);
  return {uint8_t(std::lround(k[0] * 255)), uint8_t(std::lround(k[1] * 255)),
          uint8_t(std::lround(k[2] * 255)), alpha};
}

float pixelCentre(int i, int n) {
  return (float(i) + 0.5f) / float(n);
}

Rgb grain(const Rgb& c, uint8_t noiseRed, uint8_t noiseGreen, float amplitude) {
  // Bytes 0, 0 shift by -amplitude and 255, 255 by +amplitude.
  const float n = (noiseRed / 255.0f + noiseGreen / 255.0f) * 0.5f - 0.5f;
  const float shift = n * 2.0f * amplitude;
  return clamped({c[0] + shift, c[1] + shift, c[2] + shift});
}

Rgb threshold(const Rgb& c, float value) {
  const float luma = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
  const float tone = luma >= value ? 1.0f : 0.0f;
  return {tone, tone, tone};
}

Rgb posterize(const Rgb& c, float levels) {
  // At 0.5 there are 8 steps, so 0.3 gives floor(2.9) / 8 = 0.25.
  const float steps = std::floor(std::clamp(levels, 0.0f, 1.0f) * 14.0f) + 1.0f;
  Rgb out{};
  for (size_t k = 0; k < 3; ++k) out[k] = std::floor(c[k] * steps + 0.5f) / steps;
  return out;
}

std::optional<Rgb> frameBand(float x, float y, float w, float h, float totalWidth, float outerWidth,
                             const Rgb& inner, const Rgb& outer) {
  const float edge = std::min(std::min(x, y), std::min(w - x, h - y));
  // The outer band is tested first and counts towards totalWidth: with widths 10 and 4, edge
  // distances below 4 are outer and 4 to below 10 inner.
  if (edge < outerWidth) return outer;
  if (edge < totalWidth) return inner;
  return std::nullopt;
}

Rgb colorFill(const Rgb& c, const Rgb& fill, float amount) {
  Rgb out{};
  for (size_t k = 0; k < 3; ++k) out[k] = c[k] + (fill[k] - c[k]) * amount;
  return out;
}

float linearColorX(float u, float v, const std::array<float, 4>& preLine1, const std::array<float, 2>& point1,
                   const std::array<float, 2>& point2) {
  float x1 = preLine1[0], y1 = preLine1[1], x2 = preLine1[2], y2 = preLine1[3];
  // Ordering the ends of horizontal and vertical lines fixes which side is positive; slanted lines
  // keep the order given.
  if (y2 == y1 && x2 < x1) std::swap(x1, x2);
  if (x2 == x1 && y2 < y1) std::swap(y1, y2);
  const float distance = ((x2 - x1) * (y1 - v) - (x1 - u) * (y2 - y1)) * 5.0f;
  const float maxDistance = std::hypot(point2[0] - point1[0], point2[1] - point1[1]);
  return std::clamp(distance / maxDistance, 0.0f, 1.0f);
}

float radialColorX(float u, float v, const std::array<float, 2>& center, const std::array<float, 2>& size,
                   float angle, float aspect) {
  const float tx = (u - center[0]) * aspect;
  const float ty = v - center[1];
  const float c = std::cos(angle), s = std::sin(angle);
  const float xc = tx * c - ty * s + center[0];
  const float yc = ty * c + tx * s + center[1];
  const float e = size[1] / size[0];
  const float dx = (xc - center[0]) * e / aspect;
  const float dy = yc - center[1];
  const float d = dx * dx + dy * dy;
  // This equals (size[1] / 2) squared, matching dx, which was scaled to the ellipse's height;
  // halfway out the result is 0.25.
  const float outerRadius = size[0] * size[1] * 0.25f * e;
  return d >= outerRadius ? 1.0f : d / outerRadius;
}

Rgb rampAt(const std::vector<Bytes>& ramp, float x) {
  const int width = int(ramp.size());
  // Texel centres lie at half steps: with 256 texels, x = 0.5 gives 127.5, the mean of texels 127
  // and 128. The ramp must not be empty.
  const float f = x * float(width) - 0.5f;
  const int i0 = int(std::floor(f));
  const float t = f - float(i0);
  const auto& a = ramp[size_t(std::clamp(i0, 0, width - 1))];
  const auto& b = ramp[size_t(std::clamp(i0 + 1, 0, width - 1))];
  Rgb out{};
  for (size_t k = 0; k < 3; ++k) out[k] = (a[k] + (b[k] - a[k]) * t) / 255.0f;
  return out;
}

Rgb gradientOver(const Rgb& layer, const Rgb& gradient, int mode, float alpha) {
  const Rgb blended = blendref::blendColor(mode, gradient, layer);
  Rgb out{};
  for (size_t k = 0; k < 3; ++k) out[k] = layer[k] + (blended[k] - layer[k]) * alpha;
  return clamped(out);
}

}  // namespace styliseref
