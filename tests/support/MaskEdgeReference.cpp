/*
 * Evaluates four light effects one pixel at a time on straight-alpha floats. contour and innerGlow
 * turn a distance into a position t within a band, shape a strength from t and take their colour
 * from a ramp, while outline and spark start from a blurred mask value. contour lays its colour
 * over the layer, outline and spark slide theirs beneath it, and innerGlow mixes colour in but
 * keeps the layer's alpha. None of them applies finish, which is a separate step, and no state is
 * kept between calls.
 */
#include "support/MaskEdgeReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace maskedgeref {

namespace {

// Equals the largest finite half float, what halfToFloat gives for 0x7bff, so a field without
// seeds still fits that format.
constexpr float kNoSeedDistance = 65504.0f;

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float mix(float a, float b, float t) {
  return a + (b - a) * t;
}

float fract(float x) {
  return x - std::floor(x);
}

// Gives 0 at bandStart and 1 at bandEnd, unclamped outside: diagonal 100, band 0.1 to 0.3 and
// distance 20 give 0.5. The 1e-6 floor keeps a band of no width from dividing by zero.
float bandPosition(float distance, const Band& band) {
  return (distance / band.diagonal - band.bandStart) / std::max(band.bandEnd - band.bandStart, 1e-6f);
}

float lines(float t, int count) {
  const float phase = fract(t * float(count));
  // The lower edge of 0.5 blacks out half of each period: only phases between 0.25 and 0.75 are
  // lit, with the peak at 0.5. Four lines thus peak at t 0.125, 0.375, 0.625 and 0.875.
  return smoothstep(0.5f, 1.0f, 0.5f - 0.5f * std::cos(6.2831853f * phase));
}

std::array<float, 3> rampAt(const Ramp& ramp, float x) {
  const int width = int(ramp.size());
  // Entry centres sit at (i + 0.5) / width, so x 0.5 in a ramp of 256 blends entries 127 and 128
  // equally. The ramp must hold at least one entry.
  const float f = x * float(width) - 0.5f;
  const int i0 = int(std::floor(f));
  const float t = f - float(i0);
  const auto& a = ramp[size_t(std::clamp(i0, 0, width - 1))];
  const auto& b = ramp[size_t(std::clamp(i0 + 1, 0, width - 1))];
  std::array<float, 3> out{};
  for (size_t k = 0; k < 3; ++k) out[k] = (float(a[k]) + (float(b[k]) - float(a[k])) * t) / 255.0f;
  return out;
}

}  // namespace

Colour fromBytes(const Bytes& p) {
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Bytes toBytes(const Colour& c) {
  Bytes out{};
  for (size_t k = 0; k < 4; ++k) out[k] = uint8_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
  return out;
}

Colour over(const Colour& top, const Colour& bottom) {
  const float a = top[3] + bottom[3] * (1 - top[3]);
  // Both colours are fully transparent here, and the division below would be by zero.
  if (a <= 0) return bottom;
  Colour out{};
  for (size_t k = 0; k < 3; ++k) out[k] = (top[k] * top[3] + bottom[k] * bottom[3] * (1 - top[3])) / a;
  out[3] = a;
  return out;
}

Colour finish(const Colour& effect, const Colour& layer, float erased) {
  Colour out{};
  // Clamping before the blend stops an overshoot from showing through a partial erase: effect 1.4
  // over layer 0 at erased 0.5 gives 0.5, not 0.7.
  for (size_t k = 0; k < 4; ++k) out[k] = mix(std::clamp(effect[k], 0.0f, 1.0f), layer[k], erased);
  return out;
}

Colour contour(const Colour& layer, float distance, const Band& band, const Ramp& ramp) {
  const float t = bandPosition(distance, band);
  // Rises over the first tenth of the band, falls over the last, and is 0 outside it, so the
  // clamped ramp lookup below never colours pixels beyond the band.
  const float envelope = smoothstep(0, 0.1f, t) * smoothstep(0, 0.1f, 1 - t);
  const float cover = std::max(lines(t, band.lineCount), band.fill * 0.6f);
  const float strength = envelope * cover * (1 - smoothstep(band.fadeLimit, 1, t));
  const auto colour = rampAt(ramp, std::clamp(t, 0.0f, 1.0f));
  return over({colour[0], colour[1], colour[2], strength}, layer);
}

Colour innerGlow(const Colour& layer, float distance, const Band& band, const Ramp& ramp) {
  const float t = bandPosition(distance, band);
  const float envelope = smoothstep(0, 0.1f, t) * (1 - smoothstep(band.fadeLimit, 1, t));
  // The half-period shift puts peaks at t 0, 0.25, 0.5 and so on for four lines, where contour has
  // its gaps. A count of 1 or less means a solid glow and skips the division.
  const float stripes = band.lineCount <= 1 ? 1.0f : lines(t + 0.5f / float(band.lineCount), band.lineCount);
  const float strength = envelope * std::max(stripes, band.fill * 0.6f);
  const auto colour = rampAt(ramp, std::clamp(t, 0.0f, 1.0f));
  Colour out = layer;
  for (size_t k = 0; k < 3; ++k) out[k] = mix(layer[k], colour[k], strength);
  return out;
}

Colour outline(const Colour& layer, float b, const std::array<float, 3>& colour, float glow,
               int blurSourceScale) {
  const float floorLevel = 0.06f - 0.02f * float(blurSourceScale);
  const float solid = smoothstep(floorLevel, floorLevel + 0.08f, b);
  // A negative glow selects the plain solid edge. From 0 to 1 it trades that edge for the blurred
  // mask: solid 1, b 0.2 and glow 0.5 give 0.5 + 0.3 = 0.8.
  const float cover = glow < 0 ? solid : std::clamp(solid * (1 - glow) + b * 3 * glow, 0.0f, 1.0f);
  return over(layer, {colour[0], colour[1], colour[2], cover});
}

Colour spark(const Colour& layer, float m, const Bytes& pattern, const Spark& s) {
  // Peaks where the mask is half covered (m 0.5 gives 1) and vanishes at m 0 and 1, so the spark
  // follows the edge.
  const float ring = std::pow(std::clamp(4 * m * (1 - m), 0.0f, 1.0f), s.spreadFactor);
  const float wobble = mix(1, 2 * (pattern[0] / 255.0f), s.distortion);
  const float grain = mix(1, 2 * (pattern[1] / 255.0f), s.details * s.constantHalf);
  const float g = std::clamp(ring * wobble * grain * (0.5f + 1.5f * s.width), 0.0f, 1.0f);
  Colour top{};
  for (size_t k = 0; k < 3; ++k) top[k] = mix(s.colour[k], 1, g * g * s.width);
  top[3] = g * s.fill;
  return over(layer, top);
}

std::vector<float> distanceField(const std::vector<bool>& seeds, int width, int height) {
  std::vector<float> out(size_t(width) * size_t(height), kNoSeedDistance);
  std::vector<std::pair<int, int>> points;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (seeds[size_t(y * width + x)]) points.emplace_back(x, y);
  if (points.empty()) return out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Squared distances are compared as whole numbers and rooted once at the end, so an offset
      // of 3 and 4 gives exactly 5. The cost is pixels times seeds.
      int best = std::numeric_limits<int>::max();
      for (const auto& [sx, sy] : points) best = std::min(best, (sx - x) * (sx - x) + (sy - y) * (sy - y));
      out[size_t(y * width + x)] = std::sqrt(float(best));
    }
  return out;
}

float halfToFloat(uint16_t half) {
  const uint32_t sign = uint32_t(half >> 15) << 31;
  const int exponent = (half >> 10) & 0x1f;
  const uint32_t mantissa = half & 0x3ff;
  // Zeros and subnormals have no implicit leading 1, so their value is the mantissa times 2 to the
  // power -24; the sign is kept even for zero.
  if (exponent == 0) return (sign ? -1.0f : 1.0f) * std::ldexp(float(mantissa), -24);
  if (exponent == 31)
    return mantissa ? std::numeric_limits<float>::quiet_NaN()
                    : (sign ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity();
  // Moves the exponent from bias 15 to bias 127 and the 10 mantissa bits to the top of 23: 0x3c00
  // has exponent 15, becomes 127, and reads as 1.0.
  const uint32_t bits = sign | uint32_t(exponent - 15 + 127) << 23 | mantissa << 13;
  float out;
  std::memcpy(&out, &bits, sizeof(out));
  return out;
}

}  // namespace maskedgeref
