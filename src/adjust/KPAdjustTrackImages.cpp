/*
 * Paints small gradient bitmaps pixel by pixel. The horizontal ramp and the saturation and
 * intensity tracks take their colours from one integer blend, while the hue track converts each
 * row from HSL.
 */
#include "adjust/KPAdjustTrackImages.h"

#include <functional>

namespace adjusttracks {

namespace {

oZImage verticalTrack(const std::function<oZRGBAColor(int row)>& colourOf) {
  oZImage image(2, 256);
  for (int i = 0; i < 256; ++i) {
    const oZRGBAColor colour = colourOf(i);
    for (int x = 0; x < 2; ++x) image.setPixelAndAlphaXY(colour, x, i);
  }
  return image;
}

oZRGBAColor mix(const oZRGBAColor& a, const oZRGBAColor& b, int i, int steps) {
  oZRGBAColor out{{0, 0, 0, 255}};
  // With i in 0..steps the weights add up to steps, so the result fits a byte. Red to grey at i =
  // 128 of 255: red is (127 x 255 + 128 x 128) / 255 = 191, green 128 x 128 / 255 = 64.
  for (size_t k = 0; k < 3; ++k) out.color[k] = uint8_t(((steps - i) * a.color[k] + i * b.color[k]) / steps);
  return out;
}

}  // namespace

oZImage horizontalRamp(const oZRGBAColor& a, const oZRGBAColor& b, int height) {
  oZImage image(100, height);
  for (int i = 0; i < 100; ++i) {
    const oZRGBAColor colour = mix(a, b, i, 100);
    for (int y = 0; y < height; ++y) image.setPixelAndAlphaXY(colour, i, y);
  }
  return image;
}

oZImage hueTrack() {
  return verticalTrack([](int i) {
    oZRGBAColor colour{{0, 0, 0, 255}};
    // Dividing by 255 gives the last row hue 1, which is red again.
    oZHSLToRGB(oZHSLColor{float(i) / 255.0f, 1, 0.5f}, colour);
    return colour;
  });
}

oZImage saturationTrack() {
  return verticalTrack([](int i) { return mix({{255, 0, 0, 255}}, {{128, 128, 128, 255}}, i, 255); });
}

oZImage intensityTrack() {
  return verticalTrack([](int i) { return mix({{255, 255, 255, 255}}, {{0, 0, 0, 255}}, i, 255); });
}

}  // namespace adjusttracks
