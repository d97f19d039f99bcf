#pragma once

// The arithmetic of the dab painter, kept apart so that the painter, its
// tests and the benchmark's CPU reference share it. Each function keeps the
// precision the painter's replay depends on: single precision where a value
// is a float, double where it is a point (this folder is built without
// floating-point contraction, so results do not depend on the compiler's
// choice of fused multiply-adds).

#include <array>
#include <cstdint>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace kpdab {

// a x t + b x (1 - t), 1 - t in single precision.
plat::Point Lerp(plat::Point a, plat::Point b, float t);
// The cubic from P0 (t = 0) to P3 (t = 1) with control points P1 and P2, by
// repeated interpolation.
plat::Point CubicBezier(const std::array<plat::Point, 4>& points, float t);

// v + ((100 - draw mod 201) / 100) x amount; wrapped once into 0 to 1, then
// clamped.
double randomizeHue(double value, float amount, int32_t draw);
// The same sum, clamped to 0 to 1 without wrapping.
double randomizeSB(double value, float amount, int32_t draw);

// Hue, saturation, brightness and alpha, each 0 to 1 (hue a fraction of a
// turn), and back.
struct Hsb {
  double hue = 0, saturation = 0, brightness = 0, alpha = 1;
};
Hsb colorToHsb(const plat::graphics::Color& color);
plat::graphics::Color hsbToColor(const Hsb& hsb);

// The column-by-column matrix that maps the unit quad (corners at +-1) to a
// square of side `side` target pixels centred on pixel `centre` of a target
// of `width` x `height` pixels, turned by `angle` radians clockwise on
// screen.
std::array<float, 16> dabTransform(double width, double height, plat::Point centre, float side, float angle);

// The part of the target, in fractions (x to the right, y down), that the
// unit quad mapped by a `transform` of dabTransform's form covers.
plat::Rect dabBounds(const std::array<float, 16>& transform);

// round() of a float, half away from zero, in single precision.
float roundFloat(float value);

}  // namespace kpdab
