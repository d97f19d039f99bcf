/*
 * Computes the colour tools' effects one pixel at a time on the CPU, as pure functions without
 * shared state. Colours are floats, nominally 0..1, while lookup tables are indexed by integer
 * levels 0..255 that levelOf and the hue and luminance helpers derive. Several effects return
 * values outside 0..1, and toBytes clamps them when a pixel is written.
 */
#include "colortools/KPColorToolMath.h"

#include <algorithm>
#include <cmath>

namespace colortoolmath {

namespace {

// One channel of the HSL conversion: from p up to q over the first sixth, q until one half, down
// to p at two thirds, then p. Wrapping t first lets hslToRgb pass hues shifted by a third either
// way.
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

// q is the highest and p the lowest channel value. With s = 0 both equal l, which gives a grey; s
// = 1 and l = 0.5 give q = 1 and p = 0.
Rgb hslToRgb(float h, float s, float l) {
  const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  const float p = 2 * l - q;
  return {hueToChannel(p, q, h + 1.0f / 3.0f), hueToChannel(p, q, h), hueToChannel(p, q, h - 1.0f / 3.0f)};
}

Rgb rgbToHsv(const Rgb& c) {
  const float high = std::max(c[0], std::max(c[1], c[2]));
  const float range = high - std::min(c[0], std::min(c[1], c[2]));
  float h = 0;
  if (range > 0) {
    if (high == c[0]) {
      const float x = (c[1] - c[2]) / range;
      // Wraps a negative value round the six-part ring: -0.5, a red leaning to blue, becomes 5.5.
      h = x - 6 * std::floor(x / 6);
    } else if (high == c[1]) {
      h = (c[2] - c[0]) / range + 2;
    } else {
      h = (c[0] - c[1]) / range + 4;
    }
  }
  // Greys keep hue 0, and black gets saturation 0 instead of a division by zero.
  return {h / 6, high > 0 ? range / high : 0, high};
}

Rgb hsvToRgb(const Rgb& hsv) {
  const float h6 = (hsv[0] - std::floor(hsv[0])) * 6;
  const float i = std::floor(h6);
  const float f = h6 - i;
  const float v = hsv[2], s = hsv[1];
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (int(i)) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

int levelOf(float x) {
  return int(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Rounds the hue to 0..255 in whole numbers: 255 * sixths / (6 * range), with top and bottom
// doubled so that half a step can be added. Pure green has sixths = 2 * range, giving 1026 / 12 =
// 85. Greys return 0 and so share red's entry.
int hueLevelOf(int red, int green, int blue) {
  const int high = std::max(red, std::max(green, blue));
  const int range = high - std::min(red, std::min(green, blue));
  if (range == 0) return 0;
  int sixths = 0;  // the hue in sixths of the turn, times the range
  if (high == red) {
    sixths = green - blue < 0 ? green - blue + 6 * range : green - blue;
  } else if (high == green) {
    sixths = blue - red + 2 * range;
  } else {
    sixths = red - green + 4 * range;
  }
  return (510 * sixths + 6 * range) / (12 * range);
}

Rgb fromBytes(const std::array<uint8_t, 4>& pixel) {
  return {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f};
}

std::array<uint8_t, 4> toBytes(const Rgb& effect, uint8_t alpha) {
  // Clamped before the cast, as 1.2 would give 306 and wrap to 50.
  const Rgb c = clamped(effect);
  return {uint8_t(std::lround(c[0] * 255)), uint8_t(std::lround(c[1] * 255)),
          uint8_t(std::lround(c[2] * 255)), alpha};
}

Rgb colorize(const Rgb& c, const Rgb& color, float amount) {
  const float l = luma(c);
  // Black stays black, luma 0.5 gives the colour itself and white stays white. Luma 0.25 halves
  // the colour; 0.75 goes halfway to white.
  const Rgb tinted = l < 0.5f ? scaled(color, 2 * l) : mixed(color, {1, 1, 1}, 2 * l - 1);
  return mixed(c, tinted, amount);
}

Rgb temperature(const Rgb& c, float hue, float saturation, float lightness, float strength) {
  // Dividing by the target's own luma makes the tint keep a grey's luma. The floor of 1/255
  // prevents a division by zero for a black target.
  const Rgb target = hslToRgb(hue, saturation, lightness);
  const float targetLuma = std::max(luma(target), 1.0f / 255.0f);
  const Rgb warmed{c[0] * target[0] / targetLuma, c[1] * target[1] / targetLuma,
                   c[2] * target[2] / targetLuma};
  return mixed(c, warmed, strength);
}

Rgb channelMix(const Rgb& c, const std::array<float, 9>& w, bool grey) {
  // Each row of three weights makes one output channel; grey then averages the mixed channels, not
  // the input.
  Rgb out{w[0] * c[0] + w[1] * c[1] + w[2] * c[2], w[3] * c[0] + w[4] * c[1] + w[5] * c[2],
          w[6] * c[0] + w[7] * c[1] + w[8] * c[2]};
  if (grey) out.fill((out[0] + out[1] + out[2]) / 3);
  return out;
}

Rgb targetedAdjust(const Rgb& pixel, float u, float v, const TargetedValues& t) {
  const float dx = u - t.centerX, dy = (v - t.centerY) * t.inverseAspect;
  const float distance = std::sqrt(dx * dx + dy * dy);
  // Full effect up to radius * innerFraction, fading to none at radius; a radius of 0 switches it
  // off.
  const float weight = t.radius > 0 ? 1 - smoothStep(t.radius * t.innerFraction, t.radius, distance) : 0;
  // The steps do not commute, so their order is part of the result. Brightness 0, contrast 0,
  // exposure 1, saturation 1 and angle 0 leave the colour alone; exposure 1.5 doubles it.
  Rgb c = plus(pixel, {t.brightness * 0.5f, t.brightness * 0.5f, t.brightness * 0.5f});
  for (float& x : c) x = (x - 0.5f) * (1 + t.contrast) + 0.5f;
  c = scaled(c, std::exp2((t.exposure - 1) * 2));
  c = mixed({luma(c), luma(c), luma(c)}, c, t.saturation);
  // A turn about the grey axis (Rodrigues' formula).
  const float k = 0.57735026919f, cosA = std::cos(t.hueAngle), sinA = std::sin(t.hueAngle);
  // For a grey the cross product is zero and the term along the axis returns what the cosine took
  // away, so greys survive any angle.
  const Rgb cross{k * (c[2] - c[1]), k * (c[0] - c[2]), k * (c[1] - c[0])};
  const float along = k * (c[0] + c[1] + c[2]) * (1 - cosA);
  c = plus(plus(scaled(c, cosA), scaled(cross, sinA)), {k * along, k * along, k * along});
  return mixed(pixel, clamped(c), weight);
}

// Byte 127 means no change, 255 gives 1 and 0 gives -127/128.
float changeOf(uint8_t byte) {
  return (float(byte) - 127.0f) / 128.0f;
}

namespace {

float fractionOf(uint8_t byte) {
  return float(byte) / 255.0f;
}

}  // namespace

Rgb colorRange(const Rgb& c, const Rgb& blurred, const Lookup& lookup) {
  const Rgb hsv = rgbToHsv(c);
  // Every entry carries the same changes; the pixel's own entry is read.
  const auto& changes = lookup[size_t(hueLevelOf(levelOf(c[0]), levelOf(c[1]), levelOf(c[2])))];
  const float around = fractionOf(
      lookup[size_t(hueLevelOf(levelOf(blurred[0]), levelOf(blurred[1]), levelOf(blurred[2])))][3]);
  // The pixel's own membership decides, and its blurred surroundings scale it between half and
  // full: a pixel fully in range among colours outside it gets weight 0.5.
  const float weight = fractionOf(changes[3]) * (0.5f + 0.5f * around);
  // A full change at full weight turns the hue by half the circle; the floor below wraps it back
  // into 0..1.
  const float h = hsv[0] + 0.5f * changeOf(changes[1]) * weight;
  const float s = std::clamp(hsv[1] * (1 + changeOf(changes[0]) * weight), 0.0f, 1.0f);
  const float v = std::clamp(hsv[2] * (1 + changeOf(changes[2]) * weight), 0.0f, 1.0f);
  return hsvToRgb({h - std::floor(h), s, v});
}

Rgb histogramMap(const Rgb& c, const Lookup& map) {
  Rgb out{};
  for (size_t k = 0; k < 3; ++k) {
    // Two tables are chained: the channel's own byte is looked up first, and its result indexes
    // the shared curve in byte 3.
    const float channel = fractionOf(map[size_t(levelOf(c[k]))][k]);
    out[k] = fractionOf(map[size_t(levelOf(channel))][3]);
  }
  return out;
}

int clarityLuminance(int red, int green, int blue) {
  return (2125 * red + 7154 * green + 465 * blue) / 10000;
}

Rgb clarity(const Rgb& c, const std::array<float, 4>& shares, const ClarityValues& values) {
  const int l = clarityLuminance(levelOf(c[0]), levelOf(c[1]), levelOf(c[2]));
  const auto& curves = values.curves[size_t(l)];
  const float total = shares[0] + shares[1] + shares[2] + shares[3];
  float stretched = float(l) / 255.0f;
  // The four curves are averaged by their shares. When the shares nearly vanish, stretched stays
  // at the pixel's own level, so delta is 0.
  if (total > 0.001f) {
    float sum = 0;
    for (size_t b = 0; b < 4; ++b) sum += shares[b] * fractionOf(curves[b]);
    stretched = sum / total;
  }
  const float delta =
      (stretched - float(l) / 255.0f) * values.amount * fractionOf(values.centreWeight[size_t(l)]);
  const Rgb sharpened = plus(c, {delta, delta, delta});
  const float grey = luma(sharpened);
  const float saturation = std::max(sharpened[0], std::max(sharpened[1], sharpened[2])) -
                           std::min(sharpened[0], std::min(sharpened[1], sharpened[2]));
  const float vibrance = (values.vibrance - 0.5f) * 2;
  // Vibrance 0.5 is neutral, and pale colours move most: 0.75 with a saturation of 0.2 gives a
  // factor of 1 + 0.5 * 0.8 = 1.4.
  return mixed({grey, grey, grey}, sharpened, 1 + vibrance * (1 - std::clamp(saturation, 0.0f, 1.0f)));
}

// The weights add up to 1000, so the level stays within 0..255 and can index the lookup.
int recoverLevel(int red, int green, int blue) {
  return (299 * red + 587 * green + 114 * blue) / 1000;
}

Rgb recover(const Rgb& c, float wide, float narrow, const RecoverValues& values) {
  const int level = recoverLevel(levelOf(c[0]), levelOf(c[1]), levelOf(c[2]));
  const float l = float(level) / 255.0f;
  const auto& entry = values.lookup[size_t(level)];
  // Shadows weigh in where wide is low and highlights where it is high, both by the square:
  // shadow3 = 1 and wide = 0.5 give 0.25.
  const float shadowWeight = std::clamp(values.shadow3 * (1 - wide) * (1 - wide), 0.0f, 1.0f);
  const float highlightWeight = std::clamp(values.highlight3 * wide * wide, 0.0f, 1.0f);
  float target = l + (fractionOf(entry[0]) - l) * shadowWeight;
  // Both pulls are measured from the original l, so neither depends on the other.
  target += (fractionOf(entry[1]) - l) * highlightWeight;
  target += values.details * 2 * (l - narrow);
  const float delta = target - l;
  return plus(c, {delta, delta, delta});
}

ColorMapIndexing colorMapIndexing(size_t width, float levelOffset) {
  // Raising the width to at least 1 keeps the unsigned subtraction from wrapping. A width of 256
  // gives scale 85, so a channel sum of 3 reaches column 255.
  const float last = float(std::max<size_t>(width, 1) - 1);
  return {last / 3, levelOffset * last + 0.5f, last + 0.5f};
}

size_t colorMapColumn(float channelSum, const ColorMapIndexing& indexing) {
  // The bias of 0.5 turns truncation into rounding; the clamp keeps the column between 0 and the
  // last one for any sum or offset.
  return size_t(int(std::clamp(channelSum * indexing.scale + indexing.bias, 0.5f, indexing.limit)));
}

ColorMapped colorMap(const Rgb& c, const std::vector<std::array<uint8_t, 4>>& ramp, float amount,
                     float levelOffset) {
  if (ramp.empty()) return {c, 1};
  const auto& entry = ramp[colorMapColumn(c[0] + c[1] + c[2], colorMapIndexing(ramp.size(), levelOffset))];
  const Rgb mapped{fractionOf(entry[0]), fractionOf(entry[1]), fractionOf(entry[2])};
  // The second value is an alpha factor faded by amount: an entry alpha of 0.5 at amount 0.5 gives
  // 0.75.
  return {mixed(c, mapped, amount), 1 + (fractionOf(entry[3]) - 1) * amount};
}

}  // namespace colortoolmath
