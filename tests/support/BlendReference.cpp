/*
 * Computes compositing results per pixel so tests can compare them with drawn images. blendColor
 * gives a mode's raw colour, going through hue, saturation and intensity for modes 12 to 15;
 * topBlend and mergeBlend then weigh that colour by the bottom's alpha and the layer's. Values
 * stay unclamped until toBytes, so intermediate colours may leave 0..1.
 */
#include "support/BlendReference.h"

#include <algorithm>
#include <cmath>

namespace blendref {

namespace {

using Fn = float (*)(float t, float d);

float dot3(const Rgb& a, const Rgb& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Rgb perChannel(Fn fn, const Rgb& t, const Rgb& d) {
  return {fn(t[0], d[0]), fn(t[1], d[1]), fn(t[2], d[2])};
}

float overlay(float t, float d) {
  return d >= 0.5f ? 1 - (1 - 2 * (d - 0.5f)) * (1 - t) : 2 * d * t;
}
// Overlay with the roles exchanged, so the top picks the branch. At t = 0.5 both branches give d,
// so there is no step.
float hardLight(float t, float d) {
  return t > 0.5f ? 1 - (1 - 2 * (t - 0.5f)) * (1 - d) : 2 * t * d;
}

float mixf(float x, float y, float w) {
  return x + (y - x) * w;
}

}  // namespace

Rgb toYiq(const Rgb& c) {
  return {dot3({0.299f, 0.587f, 0.114f}, c), dot3({0.595716f, -0.274453f, -0.321263f}, c),
          dot3({0.211456f, -0.522591f, 0.31135f}, c)};
}
Rgb fromYiq(const Rgb& c) {
  return {dot3({1.0f, 0.9563f, 0.6210f}, c), dot3({1.0f, -0.2721f, -0.6474f}, c),
          dot3({1.0f, -1.1070f, 1.7046f}, c)};
}
Rgb toHsi(const Rgb& rgb) {
  const Rgb yiq = toYiq(rgb);
  // A grey has no chroma, so its hue would rest on rounding noise. The nudge gives it a hue near 0
  // and a saturation near 0.001.
  const float i = (std::fabs(yiq[1]) < 0.001f && std::fabs(yiq[2]) < 0.001f) ? 0.001f : yiq[1];
  return {std::atan2(yiq[2], i), std::sqrt(i * i + yiq[2] * yiq[2]), yiq[0]};
}
Rgb fromHsi(const Rgb& hsi) {
  return fromYiq({hsi[2], hsi[1] * std::cos(hsi[0]), hsi[1] * std::sin(hsi[0])});
}

Rgb blendColor(int mode, const Rgb& t, const Rgb& d) {
  switch (mode) {
    case 0:
      return t;
    case 1:
      return perChannel([](float a, float b) { return a * b; }, t, d);
    case 2:
      return perChannel([](float a, float b) { return 1 - (1 - b) * (1 - a); }, t, d);
    case 3:
      return perChannel(overlay, t, d);
    case 4:
      return perChannel([](float a, float b) { return std::min(b, a); }, t, d);
    case 5:
      return perChannel([](float a, float b) { return std::max(b, a); }, t, d);
    case 6:
      // The floor keeps the quotient finite at a = 1: b = 0.5 gives 5000, which toBytes later
      // stores as 255.
      return perChannel([](float a, float b) { return b / std::max(0.0001f, 1 - a); }, t, d);
    case 7:
      return perChannel([](float a, float b) { return 1 - (1 - b) / (a + 0.0001f); }, t, d);
    case 8:
      return perChannel([](float a, float b) { return ((1 - b) * a + (1 - (1 - b) * (1 - a))) * b; }, t, d);
    case 9:
      return perChannel(hardLight, t, d);
    case 10:
      return perChannel([](float a, float b) { return std::fabs(b - a); }, t, d);
    case 11:
      return perChannel([](float a, float b) { return 0.5f - 2 * (b - 0.5f) * (a - 0.5f); }, t, d);
    case 12: {
      const Rgb bottom = toHsi(d);
      return fromHsi({toHsi(t)[0], bottom[1], bottom[2]});
    }
    case 13: {
      const Rgb bottom = toHsi(d);
      return fromHsi({bottom[0], toHsi(t)[1], bottom[2]});
    }
    case 14: {
      const Rgb top = toHsi(t);
      return fromHsi({top[0], top[1], toHsi(d)[2]});
    }
    case 15: {
      const Rgb bottom = toHsi(d);
      return fromHsi({bottom[0], bottom[1], toHsi(t)[2]});
    }
    case 16:
      return perChannel([](float a, float b) { return b - (1 - a); }, t, d);
    case 17:
      return perChannel([](float a, float b) { return a + b; }, t, d);
    default:
      // A mode outside 0..17 leaves the bottom colour as it was.
      return d;
  }
}

Rgba topBlend(int mode, const Rgba& top, const Rgba& bottom, float alpha) {
  const Rgb f = blendColor(mode, {top[0], top[1], top[2]}, {bottom[0], bottom[1], bottom[2]});
  Rgba out{};
  // The inner mix falls back to the plain top colour where the bottom is transparent, as there is
  // nothing to blend with; the outer one applies the layer's strength.
  for (int c = 0; c < 3; ++c) out[c] = mixf(bottom[c], mixf(top[c], f[c], bottom[3]), alpha);
  out[3] = std::max(bottom[3], alpha);
  return out;
}

Rgba mergeBlend(int mode, const Rgba& top, const Rgba& bottom, float alpha) {
  const Rgb f = blendColor(mode, {top[0], top[1], top[2]}, {bottom[0], bottom[1], bottom[2]});
  // Source-over coverage, used to turn the weighted sum back into a straight colour: alpha 0.5
  // over bottom alpha 0.5 gives 0.75. The alpha written below is still the larger of the two, 0.5.
  const float weight = alpha + bottom[3] * (1 - alpha);
  Rgba out{};
  for (int c = 0; c < 3; ++c) {
    const float blended = mixf(top[c], f[c], bottom[3]);
    // Both pixels being clear makes the weight zero, and the colour is then black instead of a
    // division by zero.
    out[c] = weight > 0 ? (blended * alpha + bottom[c] * bottom[3] * (1 - alpha)) / weight : 0;
  }
  out[3] = std::max(bottom[3], alpha);
  return out;
}

std::array<int, 4> toBytes(const Rgba& color) {
  std::array<int, 4> bytes{};
  for (int c = 0; c < 4; ++c) bytes[c] = int(std::lround(std::clamp(color[c], 0.0f, 1.0f) * 255.0f));
  return bytes;
}

Rgba fromBytes(const std::array<unsigned char, 4>& bytes) {
  return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

}  // namespace blendref
