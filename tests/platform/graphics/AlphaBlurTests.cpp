#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/graphics/AlphaBlur.h"

using namespace plat::graphics;

namespace {

// Exact blur of a step edge (opaque for x >= edge) at column x.
double blurredStep(double x, double edge, double sigma) {
  return 255 * 0.5 * (1 + std::erf((x + 0.5 - edge) / (sigma * std::sqrt(2.0))));
}

}  // namespace

TEST(AlphaBlur, StepEdgeFollowsTheGaussianForSmallAndLargeSigmas) {
  // Small sigmas convolve with the sampled kernel; large ones use the
  // three-box stand-in. Tolerances in levels of 255.
  struct Case {
    double sigma;
    double tolerance;
  } cases[] = {{1, 3}, {3, 1.5}, {6, 4}, {20, 4}};
  for (const Case& c : cases) {
    const int margin = blurMargin(c.sigma);
    const int width = 8 * margin + 8, rows = 4 * margin + 3, edge = width / 2;
    std::vector<uint8_t> plane(width * rows, 0);
    for (int y = 0; y < rows; ++y)
      for (int x = edge; x < width; ++x) plane[y * width + x] = 255;
    gaussianBlurAlpha(plane, width, rows, width, c.sigma);
    // The middle row is far enough from the top and bottom, which count as zero.
    const int middle = rows / 2;
    for (int x = edge - 2 * margin / 3; x < edge + 2 * margin / 3; ++x)
      EXPECT_NEAR(plane[middle * width + x], blurredStep(x, edge, c.sigma), c.tolerance)
          << "sigma " << c.sigma << " x " << x;
  }
}

TEST(AlphaBlur, TinySigmaLeavesThePlaneAndBlurKeepsTheTotal) {
  std::vector<uint8_t> plane(9 * 9, 0);
  plane[4 * 9 + 4] = 255;
  auto copy = plane;
  gaussianBlurAlpha(copy, 9, 9, 9, 0.05);
  EXPECT_EQ(copy, plane);
  std::vector<uint8_t> block(40 * 40, 0);
  for (int y = 15; y < 25; ++y)
    for (int x = 15; x < 25; ++x) block[y * 40 + x] = 200;
  gaussianBlurAlpha(block, 40, 40, 40, 2);
  long total = 0;
  for (uint8_t v : block) total += v;
  EXPECT_NEAR(total, 200 * 100, 200 * 100 * 0.02);
  EXPECT_LT(block[20 * 40 + 20], 200);
  EXPECT_GT(block[20 * 40 + 12], 0);
}

TEST(AlphaBlur, RowsAndColumnsAreBlurredAlikeAtEverySize) {
  // The blur is the same both ways: blurring the transposed plane and
  // transposing back gives the same levels, within rounding, including
  // planes narrower or shorter than the blur.
  struct Case {
    int width, height;
    double sigma;
  } cases[] = {{61, 47, 5}, {47, 61, 5}, {90, 9, 12}, {9, 90, 12}, {1, 40, 6}, {40, 1, 6}, {33, 33, 30}};
  const auto transposed = [](const std::vector<uint8_t>& plane, int width, int height) {
    std::vector<uint8_t> result(plane.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) result[x * height + y] = plane[y * width + x];
    return result;
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> plane(c.width * c.height);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t((i * 97 + i / 7 * 13) % 256);
    auto flipped = transposed(plane, c.width, c.height);
    gaussianBlurAlpha(plane, c.width, c.height, c.width, c.sigma);
    gaussianBlurAlpha(flipped, c.height, c.width, c.height, c.sigma);
    const auto back = transposed(flipped, c.height, c.width);
    int worst = 0;
    for (size_t i = 0; i < plane.size(); ++i) worst = std::max(worst, std::abs(int(plane[i]) - int(back[i])));
    EXPECT_LE(worst, 1) << c.width << "x" << c.height << " sigma " << c.sigma;
  }
}
