#pragma once

// The shape block of the focus and lens blur passes: where the layer stays
// sharp, in layer heights about the shape's centre. The reciprocal of the
// inner distance is an IEEE division (infinity at 0); the shaders take care
// that it yields no NaN.

#include <cstddef>

struct FocusShapeFSBuffer {
  // (centerX - 0.5) x aspect + 0.5, so that x is measured in layer heights.
  float centreX;
  float centreY;
  float outerRadius;
  float innerRadius;
  float invInnerRadius;
  // Layer width over height.
  float aspect;
  // Radians; the view's own rotation negated.
  float angle;
  float isForeground;
};
static_assert(sizeof(FocusShapeFSBuffer) == 32);
static_assert(offsetof(FocusShapeFSBuffer, centreY) == 4);
static_assert(offsetof(FocusShapeFSBuffer, outerRadius) == 8);
static_assert(offsetof(FocusShapeFSBuffer, innerRadius) == 12);
static_assert(offsetof(FocusShapeFSBuffer, invInnerRadius) == 16);
static_assert(offsetof(FocusShapeFSBuffer, aspect) == 20);
static_assert(offsetof(FocusShapeFSBuffer, angle) == 24);
static_assert(offsetof(FocusShapeFSBuffer, isForeground) == 28);

namespace focusshape {

// The shape types, in the panel's order.
enum Shape : int { kLinear = 0, kBilinear = 1, kRadial = 2, kInverseRadial = 3 };

struct Values {
  float centerX = 0.5f;
  float centerY = 0.5f;
  float outerRadius = 0.3f;
  float innerRadius = 0.2f;
  float aspect = 1;
  float angle = 0;
  bool isForeground = true;
};

FocusShapeFSBuffer makeBlock(const Values& values);

}  // namespace focusshape
