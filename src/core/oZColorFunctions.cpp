/*
 * Packs colours into four bytes and converts them to and from platform colours and HSL. Packing
 * goes through lowByte, which wraps instead of clamping, so callers with values outside 0..255
 * need oZClampToByte first. The floating-point HSL pair works with hue in sixths of a turn, and
 * oZHSLToRGB gets its three channels from one helper by shifting the hue. The integer version
 * follows the same steps on a 0..255 scale.
 */
#include "core/oZColorFunctions.h"

#include <algorithm>
#include <cmath>

namespace {

// Wraps modulo 256: 256 becomes 0 and -1 becomes 255.
uint8_t lowByte(int value) {
  return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu);
}

// value × 255 truncated toward zero; out-of-range values (never produced by a
// sane colour) are kept inside int so that the conversion stays defined.
int scaledComponent(double value) {
  // Not-a-number passes through clamp unchanged, and casting it to int is undefined, so it is
  // caught first. For ordinary input 0.5 gives 127, while 1.5 gives 382, which lowByte later turns
  // into 126.
  if (std::isnan(value)) return 0;
  const double scaled = std::clamp(value * 255.0, -2147483648.0, 2147483647.0);
  return static_cast<int>(scaled);
}

}  // namespace

oZRGBAColor& oZSetRGB(oZRGBAColor& color, int r, int g, int b) {
  color.color[0] = lowByte(r);
  color.color[1] = lowByte(g);
  color.color[2] = lowByte(b);
  return color;
}

oZRGBAColor& oZSetRGBA(oZRGBAColor& color, int r, int g, int b, int a) {
  oZSetRGB(color, r, g, b);
  color.color[3] = lowByte(a);
  return color;
}

void oZRGBAFromColor(oZRGBAColor& color, const plat::graphics::Color& platformColor) {
  oZSetRGBA(color, scaledComponent(platformColor.red), scaledComponent(platformColor.green),
            scaledComponent(platformColor.blue), scaledComponent(platformColor.alpha));
}

plat::graphics::Color oZColorFromRGBA(const oZRGBAColor& color) {
  return plat::graphics::Color::fromBytes(color.color[0], color.color[1], color.color[2], color.color[3]);
}

int oZLumaOfRGB(const oZRGBAColor& color) {
  // Pure red gives 76.245, hence 76.
  return static_cast<int>(0.299 * color.color[0] + 0.587 * color.color[1] + 0.114 * color.color[2]);
}

int oZClampToByte(double value) {
  // The range tests come before the cast because converting an out-of-range double to int is
  // undefined.
  if (std::isnan(value) || value >= 255.0) return 255;
  if (value <= 0.0) return 0;
  return static_cast<int>(value);
}

void oZRGBToHSL(const oZRGBAColor& color, oZHSLColor& hsl) {
  const auto r = static_cast<float>(color.color[0] / 255.0);
  const auto g = static_cast<float>(color.color[1] / 255.0);
  const auto b = static_cast<float>(color.color[2] / 255.0);
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  hsl.l = (max + min) * 0.5f;
  // Greys, black and white leave here, which keeps every divisor below from being zero.
  if (max == min) {
    hsl.h = 0;
    hsl.s = 0;
    return;
  }
  const float d = max - min;
  hsl.s = hsl.l > 0.5f ? static_cast<float>(d / (2.0 - max - min)) : d / (max + min);
  float sixths = 0;
  if (max == r) {
    sixths = (g - b) / d;
  } else if (max == g) {
    sixths = (b - r) / d + 2;
  } else {
    sixths = (r - g) / d + 4;
  }
  hsl.h = sixths / 6;
  // Hues between magenta and red come out negative and are turned once round: (255, 0, 128) gives
  // about -0.084, stored as 0.916.
  if (hsl.h < 0) hsl.h += 1;
}

int oZHueToRGBComponent(float m1, float m2, float hueInSixths) {
  float x = hueInSixths;
  // One wrap is enough for hues of 0..1, since the shifted input then lies within -2..8.
  if (x > 6) {
    x -= 6;
  } else if (x < 0) {
    x += 6;
  }
  double value = m1;
  if (x < 1) {
    value = m1 + (m2 - m1) * x;
  } else if (x < 3) {
    value = m2;
  } else if (x < 4) {
    value = m1 + (static_cast<double>(m2) - m1) * (4.0 - x);
  }
  return static_cast<int>(std::round(value * 255.0));
}

void oZHSLToRGB(const oZHSLColor& hsl, oZRGBAColor& color) {
  if (hsl.s == 0) {
    const int grey = static_cast<int>(hsl.l * 255.0);
    oZSetRGB(color, grey, grey, grey);
    return;
  }
  const double l = hsl.l;
  const double s = hsl.s;
  const auto m2 = static_cast<float>(l > 0.5 ? l + s - l * s : l * (1.0 + s));
  const auto m1 = static_cast<float>(2.0 * l - m2);
  const float sixths = hsl.h * 6;
  // Red, green and blue are the same curve read two sixths apart. For h 0, s 1, l 0.5, m2 is 1 and
  // m1 is 0; positions 2, 0 and -2 give 255, 0 and 0.
  oZSetRGB(color, oZHueToRGBComponent(m1, m2, sixths + 2), oZHueToRGBComponent(m1, m2, sixths),
           oZHueToRGBComponent(m1, m2, sixths - 2));
}

void oZRGBToHSLInt(const oZRGBAColor& color, oZHSLColorInt& hsl) {
  const int r = color.color[0];
  const int g = color.color[1];
  const int b = color.color[2];
  const int max = std::max({r, g, b});
  const int min = std::min({r, g, b});
  hsl.l = (max + min) >> 1;
  if (max == min) {
    hsl.h = 0;
    hsl.s = 0;
    return;
  }
  const int d = max - min;
  const int sum = max + min;
  // A sum below 258 is the same as l of at most 128. Either divisor is at least d, so s stays
  // within 255.
  hsl.s = d * 255 / (sum < 258 ? sum : 510 - sum);
  int hue = 0;
  if (max == r) {
    hue = (g - b) * 255 / d;
  } else if (max == g) {
    hue = (b - r) * 255 / d + 510;
  } else {
    hue = (r - g) * 255 / d + 1020;
  }
  hsl.h = hue / 6;
  // Each sixth spans 255 units, and division truncates toward zero, so -5..-1 already give 0 and
  // need no turn. For (255, 0, 128) hue is -128, h is -21, and the result is 234.
  if (hue <= -6) hsl.h += 255;
}
