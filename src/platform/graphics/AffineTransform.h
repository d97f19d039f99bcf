#pragma once

#include "platform/graphics/Geometry.h"

namespace plat {

// A 2-D affine map in the usual row-vector form:
//   x' = a*x + c*y + tx,  y' = b*x + d*y + ty.
// `concatenating(t)` applies this transform first and then `t`.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Positive angles (radians) turn +x towards +y.
  static AffineTransform rotation(double angle);

  AffineTransform concatenating(const AffineTransform& then) const;
  AffineTransform translatedBy(double dx, double dy) const {
    return translation(dx, dy).concatenating(*this);
  }
  AffineTransform scaledBy(double sx, double sy) const { return scaling(sx, sy).concatenating(*this); }
  AffineTransform rotatedBy(double angle) const { return rotation(angle).concatenating(*this); }
  // Identity when the transform cannot be inverted.
  AffineTransform inverted() const;
  bool isIdentity() const { return *this == AffineTransform{}; }

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
  // Bounding box of the transformed rectangle.
  Rect applyToRect(const Rect& r) const;

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace plat
