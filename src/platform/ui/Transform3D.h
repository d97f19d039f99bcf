#pragma once

// A layer's 4x4 transform: points are row vectors (x, y, z, 1) multiplied on
// the left, so m41..m43 translate and m34 = -1 / d gives a perspective seen
// from distance d. `concatenating(t)` applies this transform first, then `t`
// (as AffineTransform does).
//
// A view tree is flat: each layer projects its content onto its superview's
// plane and drops depth. `flattened()` is that projection, a plane-to-plane
// (homography) map; composing flattened transforms walks a tree exactly.

#include <array>
#include <optional>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Geometry.h"

namespace plat::ui {

struct Transform3D {
  double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

  static Transform3D identity() { return {}; }
  static Transform3D translation(double tx, double ty, double tz = 0);
  static Transform3D scaling(double sx, double sy, double sz = 1);
  // Turns by `angle` radians about the axis (x, y, z); positive angles about
  // +z turn +x towards +y, as AffineTransform::rotation does.
  static Transform3D rotation(double angle, double x, double y, double z);
  static Transform3D fromAffine(const AffineTransform& t);
  // The 3x3 plane map (row-major, p * H) as a 4x4 transform without depth.
  static Transform3D fromHomography(const std::array<double, 9>& h);

  Transform3D concatenating(const Transform3D& then) const;
  // Null when the transform has no inverse.
  std::optional<Transform3D> inverted() const;
  bool isIdentity() const { return *this == Transform3D{}; }
  // True when it maps the plane z = 0 by an affine map (no perspective).
  bool isAffine() const;
  // The plane part; exact when isAffine().
  AffineTransform affine() const { return {m11, m12, m21, m22, m41, m42}; }
  Transform3D flattened() const;

  // The point of the plane z = 0 mapped and projected; null when it lands
  // behind the eye (w <= 0).
  std::optional<Point> projectPoint(Point p) const;
  // The point of the plane z = 0 that projects to `p` (inverse of
  // projectPoint); null when no such point exists.
  std::optional<Point> unprojectPoint(Point p) const;
  // Bounding box of the projected corners; null when a corner is behind the eye.
  std::optional<Rect> projectRect(const Rect& r) const;

  std::array<double, 16> values() const;
  friend bool operator==(const Transform3D&, const Transform3D&) = default;
};

}  // namespace plat::ui
