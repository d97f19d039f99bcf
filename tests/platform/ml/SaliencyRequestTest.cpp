// The saliency map: floats 0..1 at the input's size, higher on a coloured
// square than on the plain ground around it.

#include <gtest/gtest.h>

#include <vector>

#include "platform/ml/MultiArray.h"
#include "platform/ml/SaliencyRequest.h"

namespace {

// Draws a 50 by 50 red square on a blue ground and compares the mean saliency of the two areas, so
// the test does not depend on exact values of the map.
TEST(SaliencyRequestTest, MapsAnImageAtItsSizeInTheUnitRange) {
  constexpr int kWidth = 160, kHeight = 120;
  std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
  double inside = 0, outside = 0;
  int insideCount = 0, outsideCount = 0;
  const auto isSquare = [](int x, int y) { return x >= 30 && x < 80 && y >= 20 && y < 70; };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* pixel = &rgba[(size_t(y) * kWidth + x) * 4];
      pixel[0] = isSquare(x, y) ? 255 : 0;
      pixel[2] = isSquare(x, y) ? 0 : 255;
      pixel[3] = 255;
    }
  }
  const auto map = plat::ml::SaliencyRequest::computeSaliency(rgba, kWidth, kHeight);
  ASSERT_TRUE(map);
  // The shape is rows first, {120, 160}, which is why the value of a pixel is read at y * 160 + x.
  EXPECT_EQ(map->shape(), (std::vector<int>{kHeight, kWidth}));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double value = map->valueAt(size_t(y) * kWidth + x);
      ASSERT_GE(value, 0.0);
      ASSERT_LE(value, 1.0);
      (isSquare(x, y) ? inside : outside) += value;
      ++(isSquare(x, y) ? insideCount : outsideCount);
    }
  }
  // Means are needed because the areas differ: 2500 pixels inside and 16700 outside.
  EXPECT_GT(inside / insideCount, 2 * outside / outsideCount);
}

TEST(SaliencyRequestTest, NoMapForAnEmptyOrShortImage) {
  EXPECT_FALSE(plat::ml::SaliencyRequest::computeSaliency({}, 0, 0));
  // A 2 by 2 image needs 16 bytes; with 8 it must be refused before anything reads past the end.
  const std::vector<uint8_t> short_(8, 0);
  EXPECT_FALSE(plat::ml::SaliencyRequest::computeSaliency(short_, 2, 2));
}

}  // namespace
