#include "colortools/KPColorToolMath.h"

#include <algorithm>
#include <cmath>

namespace colortoolmath {

namespace {

float hueToChannel(float p, float q, float t) {
  t -= std::floor(t);
  if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  return p;
}

float smoothStep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

Rgb scaled(const Rgb& c, float k) {
  return {c[0] * k, c[1] * k, c[2] * k};
}
Rgb plus(const Rgb& a, const Rgb& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

}  // namespace

float luma(const Rgb& c) {
  return c[0] * kLumaWeights[0] + c[1] * kLumaWeights[1] + c[2] * kLumaWeights[2];
}

Rgb clamped(const Rgb& c) {
  return {std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f), std::clamp(c[2], 0.0f, 1.0f)};
}

Rgb mixed(const Rgb& a, const Rgb& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

Rgb hslToRgb(float h, float s, float l) {
  const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  const float p = 2 * l - q;
  return {hueToChannel(p, q, h + 1.0f / 3.0f), hueToChannel(p, q, h), hueToChannel(p, q, h - 1.0f / 3.0f)};
}

Rgb fromBytes(const std::array<uint8_t, 4>& pixel) {
  return {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f};
}

std::array<uint8_t, 4> toBytes(const Rgb& effect, uint8_t alpha) {
  const Rgb c = clamped(effect);
  return {uint8_t(std::lround(c[0] * 255)), uint8_t(std::lround(c[1] * 255)),
          uint8_t(std::lround(c[2] * 255)), alpha};
}

Rgb colorize(const Rgb& c, const Rgb& color, float amount) {
  const float l = luma(c);
  const Rgb tinted = l < 0.5f ? scaled(color, 2 * l) : mixed(color, {1, 1, 1}, 2 * l - 1);
  return mixed(c, tinted, amount);
}

Rgb temperature(const Rgb& c, float hue, float saturation, float lightness, float strength) {
  const Rgb target = hslToRgb(hue, saturation, lightness);
  const float targetLuma = std::max(luma(target), 1.0f / 255.0f);
  const Rgb warmed{c[0] * target[0] / targetLuma, c[1] * target[1] / targetLuma,
                   c[2] * target[2] / targetLuma};
  return mixed(c, warmed, strength);
}

Rgb channelMix(const Rgb& c, const std::array<float, 9>& w, bool grey) {
  Rgb out{w[0] * c[0] + w[1] * c[1] + w[2] * c[2], w[3] * c[0] + w[4] * c[1] + w[5] * c[2],
          w[6] * c[0] + w[7] * c[1] + w[8] * c[2]};
  if (grey) out.fill((out[0] + out[1] + out[2]) / 3);
  return out;
}

Rgb targetedAdjust(const Rgb& pixel, float u, float v, const TargetedValues& t) {
  const float dx = u - t.centerX, dy = (v - t.centerY) * t.inverseAspect;
  const float distance = std::sqrt(dx * dx + dy * dy);
  const float weight = t.radius > 0 ? 1 - smoothStep(t.radius * t.innerFraction, t.radius, distance) : 0;
  Rgb c = plus(pixel, {t.brightness * 0.5f, t.brightness * 0.5f, t.brightness * 0.5f});
  for (float& x : c) x = (x - 0.5f) * (1 + t.contrast) + 0.5f;
  c = scaled(c, std::exp2((t.exposure - 1) * 2));
  c = mixed({luma(c), luma(c), luma(c)}, c, t.saturation);
  // A turn about the grey axis (Rodrigues' formula).
  const float k = 0.57735026919f, cosA = std::cos(t.hueAngle), sinA = std::sin(t.hueAngle);
  const Rgb cross{k * (c[2] - c[1]), k * (c[0] - c[2]), k * (c[1] - c[0])};
  const float along = k * (c[0] + c[1] + c[2]) * (1 - cosA);
  c = plus(plus(scaled(c, cosA), scaled(cross, sinA)), {k * along, k * along, k * along});
  return mixed(pixel, clamped(c), weight);
}

}  // namespace colortoolmath
