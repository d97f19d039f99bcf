#pragma once

// The shared 4-byte colour and its conversions: packing, hand-over to and from
// platform colours, HSL in floating point and in integers, luma and clamping.
// All functions are pure and safe on any thread.

#include <array>
#include <cstdint>

#include "platform/graphics/Color.h"

// Bytes red, green, blue, alpha (0..255 each).
struct oZRGBAColor {
  std::array<uint8_t, 4> color{};
  friend bool operator==(const oZRGBAColor&, const oZRGBAColor&) = default;
};

// Hue (fraction of a full turn), saturation and lightness, each 0..1.
struct oZHSLColor {
  float h = 0;
  float s = 0;
  float l = 0;
};

// Hue, saturation and lightness, each 0..255.
struct oZHSLColorInt {
  int h = 0;
  int s = 0;
  int l = 0;
};

// Stores the low bytes of r, g, b; alpha is left as it was.
oZRGBAColor& oZSetRGB(oZRGBAColor& color, int r, int g, int b);
oZRGBAColor& oZSetRGBA(oZRGBAColor& color, int r, int g, int b, int a);

// Each component times 255, truncated toward zero, low byte kept.
void oZRGBAFromColor(oZRGBAColor& color, const plat::graphics::Color& platformColor);
plat::graphics::Color oZColorFromRGBA(const oZRGBAColor& color);

// trunc(0.299 R + 0.587 G + 0.114 B).
int oZLumaOfRGB(const oZRGBAColor& color);

// Limited to 0..255 and truncated; not-a-number gives 255.
int oZClampToByte(double value);

void oZRGBToHSL(const oZRGBAColor& color, oZHSLColor& hsl);
// Alpha of `color` is left as it was.
void oZHSLToRGB(const oZHSLColor& hsl, oZRGBAColor& color);
// One channel of oZHSLToRGB: `hueInSixths` is the hue times 6, shifted per channel.
int oZHueToRGBComponent(float m1, float m2, float hueInSixths);
void oZRGBToHSLInt(const oZRGBAColor& color, oZHSLColorInt& hsl);
