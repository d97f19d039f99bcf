#pragma once

// A 4 x 4 single-precision matrix stored row-major: element (row r, column c)
// at index 4r + c. The GPU reads matrices column by column, so the hand-over
// puts m[4k .. 4k + 3] into column k (the GPU sees the transpose). A new matrix
// holds zeros. No lock: the pass that owns a matrix builds and reads it.

#include <array>

class oZMatrix4x4 {
 public:
  // Four columns of four floats, in the order the GPU reads them.
  using GPUMatrix = std::array<std::array<float, 4>, 4>;

  float* getMatrix() { return m_.data(); }
  const float* getMatrix() const { return m_.data(); }

  void setOrthoLeftRightBottomTopNearFar(float left, float right, float bottom, float top, float near,
                                         float far);
  // This matrix becomes a × b; either may be this matrix itself.
  void MultiplyWith(const oZMatrix4x4& a, const oZMatrix4x4& b);

  GPUMatrix convertToMetal() const;
  void convertToMetal(GPUMatrix& out) const;

 private:
  std::array<float, 16> m_{};
};
