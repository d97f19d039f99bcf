/*
 * Builds, combines and inverts 4x4 transforms and maps points of the plane z = 0 through them.
 * Matrices are handled as 16 values in row order, which values() and fromValues() convert to and
 * from the named fields. A point is multiplied as a row vector and then divided by its w, the
 * result of the fourth column. Unprojecting goes the other way: flatten, invert, then project with
 * the inverse. Maps without a usable result return null, which callers must check.
 */
#include "platform/ui/Transform3D.h"

#include <algorithm>
#include <cmath>

namespace plat::ui {

namespace {

using Matrix = std::array<double, 16>;

Transform3D fromValues(const Matrix& v) {
  return {v[0], v[1], v[2],  v[3],  v[4],  v[5],  v[6],  v[7],
          v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]};
}

// Cofactor expansion; false when singular.
bool invert4(const Matrix& m, Matrix& out) {
  // Collects the signed 3x3 cofactors in transposed order, which is the inverse times the
  // determinant; the division comes last.
  Matrix inv{};
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // First row of m times first column of inv, which reuses cofactors already computed.
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // The limit is absolute: scaling(1e-8, 1e-8) has determinant 1e-16 and counts as singular. `out`
  // is left untouched on failure.
  if (!std::isfinite(det) || std::abs(det) < 1e-15) return false;
  for (size_t i = 0; i < 16; ++i) out[i] = inv[i] / det;
  return true;
}

}  // namespace

Transform3D Transform3D::translation(double tx, double ty, double tz) {
  Transform3D t;
  t.m41 = tx;
  t.m42 = ty;
  t.m43 = tz;
  return t;
}

Transform3D Transform3D::scaling(double sx, double sy, double sz) {
  Transform3D t;
  t.m11 = sx;
  t.m22 = sy;
  t.m33 = sz;
  return t;
}

// Axis-angle rotation laid out for row vectors. For a quarter turn about (0, 0, 2) the axis
// becomes (0, 0, 1), c = 0 and s = 1, so m12 = 1 and m21 = -1, and the point (1, 0) goes to (0,
// 1).
Transform3D Transform3D::rotation(double angle, double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  // A zero axis has no direction and would divide by zero, so it gives the identity; the negated
  // test catches a NaN length too.
  if (!(length > 0) || !std::isfinite(angle)) return {};
  x /= length;
  y /= length;
  z /= length;
  const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  Transform3D t;
  t.m11 = c + x * x * k;
  t.m12 = x * y * k + z * s;
  t.m13 = x * z * k - y * s;
  t.m21 = x * y * k - z * s;
  t.m22 = c + y * y * k;
  t.m23 = y * z * k + x * s;
  t.m31 = x * z * k + y * s;
  t.m32 = y * z * k - x * s;
  t.m33 = c + z * z * k;
  return t;
}

Transform3D Transform3D::fromAffine(const AffineTransform& a) {
  Transform3D t;
  t.m11 = a.a;
  t.m12 = a.b;
  t.m21 = a.c;
  t.m22 = a.d;
  t.m41 = a.tx;
  t.m42 = a.ty;
  return t;
}

// The third column of H, which yields w, goes to the fourth column here. Row and column three keep
// their identity values, so z passes through unchanged.
Transform3D Transform3D::fromHomography(const std::array<double, 9>& h) {
  Transform3D t;
  t.m11 = h[0];
  t.m12 = h[1];
  t.m14 = h[2];
  t.m21 = h[3];
  t.m22 = h[4];
  t.m24 = h[5];
  t.m41 = h[6];
  t.m42 = h[7];
  t.m44 = h[8];
  return t;
}

std::array<double, 16> Transform3D::values() const {
  return {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
}

Transform3D Transform3D::concatenating(const Transform3D& then) const {
  const Matrix a = values(), b = then.values();
  Matrix r{};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      double sum = 0;
      // Row of this times column of `then`, the order that applies this first. A translation by
      // (10, 0) followed by scaling by 2 gives m41 = 10 * 2 = 20.
      for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + col];
      r[row * 4 + col] = sum;
    }
  }
  return fromValues(r);
}

std::optional<Transform3D> Transform3D::inverted() const {
  Matrix out{};
  if (!invert4(values(), out)) return std::nullopt;
  return fromValues(out);
}

bool Transform3D::isAffine() const {
  // m34 is not tested because it is multiplied by z, which is 0 on the plane. The comparisons are
  // exact, so a tiny rounding residue counts as perspective.
  return m14 == 0 && m24 == 0 && m44 == 1;
}

Transform3D Transform3D::flattened() const {
  // Depth in (z = 0) and depth out are both dropped; what remains maps the
  // plane onto the plane. Keeping a unit z column leaves the matrix invertible.
  return fromHomography({m11, m12, m14, m21, m22, m24, m41, m42, m44});
}

std::optional<Point> Transform3D::projectPoint(Point p) const {
  // Row three drops out as z is 0. With m14 = 0.01 and m44 = 1, a point at x = 100 gets w = 2 and
  // lands at half its undivided position.
  const double w = p.x * m14 + p.y * m24 + m44;
  // Written as a negation so that a NaN w is refused as well; the small margin avoids dividing by
  // almost zero.
  if (!(w > 1e-12)) return std::nullopt;
  return Point{(p.x * m11 + p.y * m21 + m41) / w, (p.x * m12 + p.y * m22 + m42) / w};
}

std::optional<Point> Transform3D::unprojectPoint(Point p) const {
  // Inverting without flattening would trace `p` back to a point that may lie off the plane z = 0.
  // A plane turned a quarter about the y axis is seen edge-on: m11 is about 6e-17, the determinant
  // falls under the limit and the result is null.
  const auto inverse = flattened().inverted();
  if (!inverse) return std::nullopt;
  return inverse->projectPoint(p);
}

std::optional<Rect> Transform3D::projectRect(const Rect& r) const {
  const Point corners[] = {
      {r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
  // Inverted infinities let the first corner set all four bounds.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (Point corner : corners) {
    const auto projected = projectPoint(corner);
    // One corner behind the eye voids the whole box, since the remaining corners would not bound
    // the projection.
    if (!projected) return std::nullopt;
    x0 = std::min(x0, projected->x);
    y0 = std::min(y0, projected->y);
    x1 = std::max(x1, projected->x);
    y1 = std::max(y1, projected->y);
  }
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace plat::ui
