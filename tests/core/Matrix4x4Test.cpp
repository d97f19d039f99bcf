/*
 * Checks a 4×4 matrix whose sixteen floats are reached through getMatrix() as a flat row-major
 * array, with row r, column c at index 4r + c. matrixOf and valuesOf convert between that storage
 * and std::array, so whole matrices can be compared with one EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/oZMatrix4x4.h"

namespace {

oZMatrix4x4 matrixOf(const std::array<float, 16>& values) {
  oZMatrix4x4 m;
  std::copy(values.begin(), values.end(), m.getMatrix());
  return m;
}

std::array<float, 16> valuesOf(const oZMatrix4x4& m) {
  std::array<float, 16> values{};
  std::copy_n(m.getMatrix(), 16, values.begin());
  return values;
}

const std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const std::array<float, 16> kA{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The first entry of kA × kB is 1·2 + 2·0 + 3·1 + 4·0 = 5; kB × kA would start with 2·1 + 1·13 =
// 15, so swapped operands show up.
const std::array<float, 16> kB{2, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
// kA × kB, row by row.
const std::array<float, 16> kAB{5, 6, 3, 5, 17, 18, 7, 13, 29, 30, 11, 21, 41, 42, 15, 29};

TEST(Matrix4x4, NewMatrixHoldsZeros) {
  EXPECT_EQ(valuesOf(oZMatrix4x4{}), (std::array<float, 16>{}));
}

TEST(Matrix4x4, OrthographicProjection) {
  oZMatrix4x4 m = matrixOf(kA);
  m.setOrthoLeftRightBottomTopNearFar(-2, 2, -1, 1, -1, 1);
  EXPECT_EQ(valuesOf(m), (std::array<float, 16>{0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}));

  // The x scale is 2 / (100 − 0) = 0.02 and the x offset −(100 + 0) / 100 = −1, which sits in the
  // fourth column at e[3].
  m.setOrthoLeftRightBottomTopNearFar(0, 100, 0, 50, 0, 10);
  const float* e = m.getMatrix();
  EXPECT_FLOAT_EQ(e[0], 0.02f);
  EXPECT_FLOAT_EQ(e[3], -1);
  EXPECT_FLOAT_EQ(e[5], 0.04f);
  EXPECT_FLOAT_EQ(e[7], -1);
  EXPECT_FLOAT_EQ(e[10], -0.2f);
  EXPECT_FLOAT_EQ(e[11], -1);
}

TEST(Matrix4x4, MultiplyIsRowMajorProduct) {
  oZMatrix4x4 result;
  result.MultiplyWith(matrixOf(kA), matrixOf(kB));
  EXPECT_EQ(valuesOf(result), kAB);
  result.MultiplyWith(matrixOf(kIdentity), matrixOf(kB));
  EXPECT_EQ(valuesOf(result), kB);
  result.MultiplyWith(matrixOf(kB), matrixOf(kIdentity));
  EXPECT_EQ(valuesOf(result), kB);
}

// The result is also an operand here, so a product written entry by entry into it would read
// values already overwritten.
TEST(Matrix4x4, MultiplyIntoAnOperandGivesTheSameProduct) {
  oZMatrix4x4 a = matrixOf(kA);
  a.MultiplyWith(a, matrixOf(kB));
  EXPECT_EQ(valuesOf(a), kAB);
  oZMatrix4x4 b = matrixOf(kB);
  b.MultiplyWith(matrixOf(kA), b);
  EXPECT_EQ(valuesOf(b), kAB);
}

TEST(Matrix4x4, GPUHandOverPutsRowKIntoColumnK) {
  const oZMatrix4x4 m = matrixOf(kA);
  const oZMatrix4x4::GPUMatrix columns = m.convertToMetal();
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(columns[k][i], kA[4 * k + i]) << k << "," << i;
  }
  oZMatrix4x4::GPUMatrix written{};
  m.convertToMetal(written);
  EXPECT_EQ(written, columns);
  EXPECT_EQ(matrixOf(kIdentity).convertToMetal(),
            (oZMatrix4x4::GPUMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
}

}  // namespace
