/*
 * Composes a quad's placement in doubles and narrows it to floats for the final projection. Small
 * builders each start from the identity and set their own cells. Each step is multiplied onto the
 * running transform from the left, so with row vectors the step added last acts first on a point.
 */
#include "gpu/KPPlacementMatrix.h"

#include <cmath>

namespace kpplacement {
namespace {
// Row vectors, translation in the last row.
using Transform = std::array<double, 16>;

Transform identity() {
  Transform t{};
  t[0] = t[5] = t[10] = t[15] = 1;
  return t;
}

Transform multiply(const Transform& a, const Transform& b) {
  Transform product{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) product[4 * r + c] += a[4 * r + k] * b[4 * k + c];
  return product;
}

Transform translation(double x, double y, double z) {
  Transform t = identity();
  t[12] = x;
  t[13] = y;
  t[14] = z;
  return t;
}

// The angle is in radians. A quarter turn takes the row vector (1, 0) to (cos, -sin) = (0, -1).
Transform rotationAboutNegativeZ(double angle) {
  Transform t = identity();
  t[0] = std::cos(angle);
  t[1] = -std::sin(angle);
  t[4] = std::sin(angle);
  t[5] = std::cos(angle);
  return t;
}

Transform scaling(double x, double y, double z) {
  Transform t = identity();
  t[0] = x;
  t[5] = y;
  t[10] = z;
  return t;
}
}  // namespace

oZMatrix4x4 placementMatrix(float targetAspect, const oZBlendInfo& blendInfo, const Steps& steps) {
  const float ta = targetAspect;
  oZMatrix4x4 projection;
  projection.setOrthoLeftRightBottomTopNearFar(-ta, ta, -1, 1, -1, 1);
  const float tx = static_cast<float>((1 - blendInfo.scale.width) / 2);
  const float ty = static_cast<float>((1 - blendInfo.scale.height) / 2);
  const float dx = static_cast<float>(tx - blendInfo.offset.x);
  const float dy = static_cast<float>(ty - blendInfo.offset.y);
  Transform transform = identity();
  // With ta 2, scale width 0.5 and offset.x 0, dx is 0.25 and the move is 1; the projection
  // divides x by ta, leaving 0.5 in clip space.
  transform = multiply(translation(2.0 * ta * dx, -2.0 * dy, 0), transform);
  transform = multiply(rotationAboutNegativeZ(steps.angleAboutNegativeZ), transform);
  transform = multiply(scaling(steps.scaleX, steps.scaleY, 1), transform);
  oZMatrix4x4 placed;
  convertToGLMatrix(transform, placed.getMatrix());
  oZMatrix4x4 result;
  result.MultiplyWith(placed, projection);
  return result;
}

void convertToGLMatrix(const std::array<double, 16>& matrix, float* out) {
  for (size_t i = 0; i < matrix.size(); ++i) out[i] = static_cast<float>(matrix[i]);
}

}  // namespace kpplacement
