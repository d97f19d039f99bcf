/*
 * Supplies the arithmetic for placing, tinting and bounding a single brush dab, in functions that
 * hold no state. The random draws come in as arguments, so equal inputs give equal results. A
 * colour can be taken apart by colorToHsb, shifted by the two randomize functions and put together
 * again by hsbToColor. dabBounds reads the matrix that dabTransform builds, so the two must agree
 * on its layout.
 */
#include "brushes/KPDabMath.h"

#include <algorithm>
#include <cmath>

namespace kpdab {

// The weight t belongs to a, so t = 1 gives a and t = 0 gives b; CubicBezier therefore passes the
// later point first.
plat::Point Lerp(plat::Point a, plat::Point b, float t) {
  const float rest = 1.0f - t;
  return {a.x * t + b.x * rest, a.y * t + b.y * rest};
}

plat::Point CubicBezier(const std::array<plat::Point, 4>& points, float t) {
  const plat::Point a = Lerp(points[3], points[2], t);
  const plat::Point b = Lerp(points[2], points[1], t);
  const plat::Point c = Lerp(points[1], points[0], t);
  const plat::Point d = Lerp(a, b, t);
  const plat::Point e = Lerp(b, c, t);
  return Lerp(d, e, t);
}

namespace {
double jittered(double value, float amount, int32_t draw) {
  // A draw of 0 gives 1, 100 gives 0 and 200 gives -1. Draws must not be negative: the remainder
  // keeps the sign, so -200 would give 3.
  const float fraction = static_cast<float>(100 - draw % 201) / 100.0f;
  return value + static_cast<double>(fraction * amount);
}
}  // namespace

double randomizeHue(double value, float amount, int32_t draw) {
  double result = jittered(value, amount, draw);
  // A hue of 0.9 shifted by 0.3 wraps from 1.2 to 0.2, while a sum of exactly 1 stays 1.
  if (result > 1.0) {
    result -= 1.0;
  } else if (result < 0.0) {
    result += 1.0;
  }
  return std::clamp(result, 0.0, 1.0);
}

double randomizeSB(double value, float amount, int32_t draw) {
  return std::clamp(jittered(value, amount, draw), 0.0, 1.0);
}

Hsb colorToHsb(const plat::graphics::Color& color) {
  const double high = std::max({color.red, color.green, color.blue});
  const double low = std::min({color.red, color.green, color.blue});
  const double range = high - low;
  Hsb hsb{0, high > 0 ? range / high : 0, high, color.alpha};
  // Greys stop here with hue 0, because the divisions below need a range above 0.
  if (range <= 0) return hsb;
  double hue = 0;
  if (high == color.red) {
    hue = (color.green - color.blue) / range;
  } else if (high == color.green) {
    hue = 2 + (color.blue - color.red) / range;
  } else {
    hue = 4 + (color.red - color.green) / range;
  }
  hue /= 6;
  // Only the red case can fall below 0: red 1, green 0, blue 0.5 gives -0.5 / 6, about -0.083,
  // which becomes 0.917.
  hsb.hue = hue < 0 ? hue + 1 : hue;
  return hsb;
}

plat::graphics::Color hsbToColor(const Hsb& hsb) {
  const double v = hsb.brightness;
  // Hue 1 is the same red as hue 0; without the reset it would reach the default case with f = 0
  // and come out magenta. Hue 0.25 at full saturation and brightness gives sector 1, f = 0.5 and
  // the colour (0.5, 1, 0).
  const double sixths = (hsb.hue >= 1 ? 0 : hsb.hue) * 6;
  const int sector = static_cast<int>(std::floor(sixths));
  const double f = sixths - sector;
  const double p = v * (1 - hsb.saturation);
  const double q = v * (1 - hsb.saturation * f);
  const double t = v * (1 - hsb.saturation * (1 - f));
  switch (sector) {
    case 0:
      return {v, t, p, hsb.alpha};
    case 1:
      return {q, v, p, hsb.alpha};
    case 2:
      return {p, v, t, hsb.alpha};
    case 3:
      return {p, q, v, hsb.alpha};
    case 4:
      return {t, p, v, hsb.alpha};
    default:
      return {v, p, q, hsb.alpha};
  }
}

std::array<float, 16> dabTransform(double width, double height, plat::Point centre, float side, float angle) {
  // M = T . R . S in double precision: S scales by (side / W x a, side / H),
  // R turns by the angle about (0, 0, -1), T moves to the centre; a = W / H
  // keeps the square square in the projection's aspect-scaled space.
  const double aspect = width / height;
  const double scaleX = static_cast<double>(side / static_cast<float>(width)) * aspect;
  const double scaleY = static_cast<double>(side / static_cast<float>(height));
  const double cosine = std::cos(static_cast<double>(angle));
  const double sine = std::sin(static_cast<double>(angle));
  const double moveX = 2 * aspect * (centre.x - width / 2) / width;
  const double moveY = -2 * (centre.y - height / 2) / height;
  const std::array<double, 16> model = {cosine * scaleX,
                                        -sine * scaleX,
                                        0,
                                        0,  // column 0
                                        sine * scaleY,
                                        cosine * scaleY,
                                        0,
                                        0,  // column 1
                                        0,
                                        0,
                                        1,
                                        0,  // column 2
                                        moveX,
                                        moveY,
                                        0,
                                        1};
  // P: the orthographic projection for left -a, right a, bottom -1, top 1,
  // near -1, far 1.
  std::array<float, 16> projection{};
  // Divides the aspect out of x again. On a 200 x 100 target, side 20 at (150, 25) without a turn
  // has scaleX 0.2 and moveX 1, which become 0.1 and 0.5 in clip space.
  projection[0] = 2.0f / (static_cast<float>(aspect) * 2.0f);
  projection[5] = 1.0f;
  projection[10] = -1.0f;
  projection[15] = 1.0f;
  std::array<float, 16> result{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += projection[4 * k + row] * static_cast<float>(model[4 * column + k]);
      result[4 * column + row] = sum;
    }
  }
  return result;
}

plat::Rect dabBounds(const std::array<float, 16>& m) {
  // Clip space: x = m0 u + m4 v + m12, y = m1 u + m5 v + m13 over u, v in
  // -1 to 1; y = +1 is the target's top row.
  const double halfWidth = std::abs(double(m[0])) + std::abs(double(m[4]));
  const double halfHeight = std::abs(double(m[1])) + std::abs(double(m[5]));
  // Clip space is 2 wide, so half an extent there equals the full extent as a fraction. The dab
  // above gives x 0.7, y 0.15, width 0.1 and height 0.2; nothing is cut off at the target's edges.
  return {(m[12] - halfWidth + 1) / 2, (1 - m[13] - halfHeight) / 2, halfWidth, halfHeight};
}

float roundFloat(float value) {
  return std::round(value);
}

}  // namespace kpdab
