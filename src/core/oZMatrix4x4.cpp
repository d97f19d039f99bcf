/*
 * Builds an orthographic projection, multiplies row-major matrices and copies the result into the
 * layout the GPU takes.
 */
#include "core/oZMatrix4x4.h"

void oZMatrix4x4::setOrthoLeftRightBottomTopNearFar(float left, float right, float bottom, float top,
                                                    float near, float far) {
  m_.fill(0);
  // Each axis is scaled and shifted to run from -1 to 1: with left 0 and right 200, x = 50 gives
  // 0.01 * 50 - 1 = -0.5. Opposite bounds must differ, or the divisions have a zero denominator.
  m_[0] = 2 / (right - left);
  m_[3] = -(right + left) / (right - left);
  m_[5] = 2 / (top - bottom);
  m_[7] = -(top + bottom) / (top - bottom);
  m_[10] = -2 / (far - near);
  m_[11] = -(far + near) / (far - near);
  m_[15] = 1;
}

void oZMatrix4x4::MultiplyWith(const oZMatrix4x4& a, const oZMatrix4x4& b) {
  // Built apart and copied in, so that a or b may be this matrix.
  std::array<float, 16> product{};
  const auto& x = a.m_;
  const auto& y = b.m_;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      product[4 * i + j] =
          x[4 * i] * y[j] + x[4 * i + 1] * y[4 + j] + x[4 * i + 2] * y[8 + j] + x[4 * i + 3] * y[12 + j];
    }
  }
  m_ = product;
}

oZMatrix4x4::GPUMatrix oZMatrix4x4::convertToMetal() const {
  GPUMatrix out{};
  convertToMetal(out);
  return out;
}

void oZMatrix4x4::convertToMetal(GPUMatrix& out) const {
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 4; ++i) out[k][i] = m_[4 * k + i];
  }
}
