/*
 * Covers a flat shape with power-of-two squares by greedy search. Each round scores every square
 * that fits the grid by the uncovered pixels it would add, using summed-area tables for both the
 * shape and what is still open. The best square is kept and its pixels are marked as covered.
 * Squares may overlap but do not leave the shape.
 */
#include "platform/gpu/MorphologyCover.h"

#include <algorithm>

namespace plat::gpu::morphology {

namespace {

// Sums over rectangles of a width x height grid in constant time.
class AreaSums {
 public:
  // Row 0 and column 0 stay zero, so borders need no special case. For 2x2 ones the last entry is
  // 1 + 2 + 2 - 1 = 4.
  template <typename Cell>
  AreaSums(int width, int height, Cell cell) : stride_(width + 1), sums_(size_t(width + 1) * (height + 1)) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        sums_[index(x + 1, y + 1)] =
            cell(x, y) + sums_[index(x, y + 1)] + sums_[index(x + 1, y)] - sums_[index(x, y)];
      }
    }
  }
  int square(int x, int y, int side) const {
    return sums_[index(x + side, y + side)] - sums_[index(x, y + side)] - sums_[index(x + side, y)] +
           sums_[index(x, y)];
  }

 private:
  size_t index(int x, int y) const { return size_t(y) * size_t(stride_) + size_t(x); }
  int stride_;
  std::vector<int> sums_;
};

}  // namespace

std::vector<Square> coverWithSquares(const std::vector<bool>& inside, int width, int height) {
  const AreaSums insideSums(width, height,
                            [&](int x, int y) { return inside[size_t(y * width + x)] ? 1 : 0; });
  std::vector<bool> uncovered = inside;
  // Ends at the largest side that fits: 83 gives level 6, side 64.
  int topLevel = 0;
  while ((2 << topLevel) <= std::min(width, height)) ++topLevel;
  std::vector<Square> squares;
  for (;;) {
    const AreaSums open(width, height,
                        [&](int x, int y) { return uncovered[size_t(y * width + x)] ? 1 : 0; });
    Square best{0, 0, 0};
    int bestGain = 0;
    for (int level = topLevel; level >= 0; --level) {
      const int side = 1 << level;
      for (int y = 0; y + side <= height; ++y) {
        for (int x = 0; x + side <= width; ++x) {
          const int gain = open.square(x, y, side);
          // The strict comparison lets ties go to the larger, earlier square.
          if (gain > bestGain && insideSums.square(x, y, side) == side * side) {
            bestGain = gain;
            best = {x, y, level};
          }
        }
      }
    }
    // An open pixel would gain 1 at level 0, so zero means full cover.
    if (bestGain == 0) return squares;
    if (bestGain == 1) break;
    squares.push_back(best);
    const int side = 1 << best.level;
    for (int y = best.y; y < best.y + side; ++y) {
      for (int x = best.x; x < best.x + side; ++x) uncovered[size_t(y * width + x)] = false;
    }
  }
  // Only lone pixels are left: take them all at once rather than one search each.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (uncovered[size_t(y * width + x)]) squares.push_back({x, y, 0});
    }
  }
  return squares;
}

}  // namespace plat::gpu::morphology
