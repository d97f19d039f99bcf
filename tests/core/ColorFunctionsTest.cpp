/*
 * Pins the arithmetic of the colour helpers: byte packing, hand-over to platform colours, luma,
 * clamping, and conversion between RGB and HSL in float and integer form. Most tests run a table
 * of inputs through one function, with a small packing helper building the colours. Some functions
 * truncate and others round, so the expected numbers fix which does what; a change of rounding
 * shows up as a difference of one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/oZColorFunctions.h"

namespace {

oZRGBAColor rgba(int r, int g, int b, int a = 255) {
  oZRGBAColor c;
  return oZSetRGBA(c, r, g, b, a);
}

TEST(ColorFunctions, SettersKeepLowBytesAndSetRGBLeavesAlpha) {
  oZRGBAColor c = rgba(1, 2, 3, 77);
  // Only the low byte of each value survives: 266 becomes 10, while -1 and 511 both become 255.
  oZSetRGB(c, 256 + 10, -1, 511);
  EXPECT_EQ(c, rgba(10, 255, 255, 77));
}

TEST(ColorFunctions, PlatformColourHandOverTruncates) {
  oZRGBAColor c;
  // 0.5 * 255 is 127.5 and gives 127; 0.999 * 255 is 254.745 and gives 254. Rounding would give
  // 128 and 255.
  oZRGBAFromColor(c, plat::graphics::Color{1.0, 0.5, 0.999, 0.0});
  EXPECT_EQ(c, rgba(255, 127, 254, 0));
  const auto back = oZColorFromRGBA(rgba(255, 0, 51, 102));
  EXPECT_DOUBLE_EQ(back.red, 1.0);
  EXPECT_DOUBLE_EQ(back.green, 0.0);
  EXPECT_DOUBLE_EQ(back.blue, 0.2);
  EXPECT_DOUBLE_EQ(back.alpha, 0.4);
}

TEST(ColorFunctions, LumaAndClamp) {
  EXPECT_EQ(oZLumaOfRGB(rgba(255, 255, 255)), 255);
  EXPECT_EQ(oZLumaOfRGB(rgba(0, 0, 255)), 29);
  EXPECT_EQ(oZLumaOfRGB(rgba(10, 200, 30)), 123);  // 2.99 + 117.4 + 3.42
  struct Case {
    double value;
    int expected;
  };
  // NaN comes out as 255, not 0, so the order and direction of the comparisons in the clamp
  // matter. Fractions are cut off: 12.9 gives 12.
  for (const Case& c :
       {Case{300.7, 255}, Case{-4, 0}, Case{12.9, 12}, Case{255, 255}, Case{NAN, 255}, Case{-INFINITY, 0}}) {
    EXPECT_EQ(oZClampToByte(c.value), c.expected) << c.value;
  }
}

TEST(ColorFunctions, FloatRGBToHSL) {
  struct Case {
    int r, g, b;
    float h, s, l;
  };
  // Hue is a fraction of a full turn. For 200, 220, 240 the spread is 40 and the sum of the
  // extremes 440, so s = 40 / (510 - 440) = 0.571 and h = (4 - 20 / 40) / 6 = 0.583.
  const Case cases[] = {
      {255, 0, 0, 0.0f, 1.0f, 0.5f},
      {0, 255, 255, 0.5f, 1.0f, 0.5f},
      {128, 128, 128, 0.0f, 0.0f, 128 / 255.0f},
      {255, 0, 128, 1 - 128 / 255.0f / 6, 1.0f, 0.5f},  // negative hue wraps
      {0, 0, 255, 4 / 6.0f, 1.0f, 0.5f},
      {255, 255, 0, 1 / 6.0f, 1.0f, 0.5f},
      {200, 220, 240, 0.5833333f, 0.5714286f, 0.8627451f},  // l above 0.5
  };
  for (const Case& c : cases) {
    oZHSLColor hsl;
    oZRGBToHSL(rgba(c.r, c.g, c.b), hsl);
    EXPECT_NEAR(hsl.h, c.h, 1e-5) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(hsl.s, c.s, 1e-5) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(hsl.l, c.l, 1e-5) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(ColorFunctions, FloatHSLToRGBLeavesAlpha) {
  struct Case {
    float h, s, l;
    int r, g, b;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 0.5f, 255, 0, 0},
      {0.5f, 0.0f, 0.5f, 127, 127, 127},  // grey truncates
      {0.5f, 1.0f, 0.5f, 0, 255, 255},
      {2 / 3.0f, 1.0f, 0.25f, 0, 0, 128},  // 127.5 rounds away from zero
  };
  for (const Case& c : cases) {
    // The 9s are in no expected result, so a channel left unwritten would be noticed, and 42 must
    // come through as alpha.
    oZRGBAColor color = rgba(9, 9, 9, 42);
    oZHSLToRGB(oZHSLColor{c.h, c.s, c.l}, color);
    EXPECT_EQ(color, rgba(c.r, c.g, c.b, 42)) << c.h << "," << c.s << "," << c.l;
  }
}

// The arguments are the low level, the high level and the hue in sixths of a turn.
TEST(ColorFunctions, HueComponentWrapsOnce) {
  EXPECT_EQ(oZHueToRGBComponent(0.0f, 1.0f, 0.5f), 128);   // rising edge, 127.5 rounded up
  EXPECT_EQ(oZHueToRGBComponent(0.0f, 1.0f, 6.5f), 128);   // 6.5 - 6
  EXPECT_EQ(oZHueToRGBComponent(0.0f, 1.0f, -2.5f), 128);  // 3.5 after the wrap: falling edge
  EXPECT_EQ(oZHueToRGBComponent(0.0f, 1.0f, 13.0f), 0);    // one wrap only: 7 is beyond every edge
}

TEST(ColorFunctions, FloatHSLRoundTripIsCloseOverTheCube) {
  // Steps of 15 and 17 both land on 255, so full red and green are included; 5760 colours are
  // tried. One unit of error is allowed for rounding.
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 17) {
      for (int b = 0; b < 256; b += 13) {
        oZHSLColor hsl;
        oZRGBToHSL(rgba(r, g, b), hsl);
        oZRGBAColor back = rgba(0, 0, 0);
        oZHSLToRGB(hsl, back);
        ASSERT_NEAR(back.color[0], r, 1) << r << "," << g << "," << b;
        ASSERT_NEAR(back.color[1], g, 1) << r << "," << g << "," << b;
        ASSERT_NEAR(back.color[2], b, 1) << r << "," << g << "," << b;
      }
    }
  }
}

TEST(ColorFunctions, IntegerRGBToHSL) {
  struct Case {
    int r, g, b;
    int h, s, l;
  };
  // A full turn spans about 255 here, so green is 85 and blue 170. A hue of about -1.7 for 255, 0,
  // 10 wraps to 254, but about -0.17 for 255, 0, 1 ends at 0.
  const Case cases[] = {
      {255, 0, 0, 0, 255, 127},      {0, 0, 255, 170, 255, 127}, {255, 0, 10, 254, 255, 127},
      {255, 0, 1, 0, 255, 127},      {0, 255, 0, 85, 255, 127},  {90, 90, 90, 0, 0, 90},
      {250, 240, 200, 34, 212, 225},  // sum above 257: s divides by 510 - sum
  };
  for (const Case& c : cases) {
    oZHSLColorInt hsl;
    oZRGBToHSLInt(rgba(c.r, c.g, c.b), hsl);
    EXPECT_EQ(hsl.h, c.h) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(hsl.s, c.s) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(hsl.l, c.l) << c.r << "," << c.g << "," << c.b;
  }
}

}  // namespace
