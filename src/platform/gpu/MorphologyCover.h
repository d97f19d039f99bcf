#pragma once

#include <cstdint>
#include <vector>

namespace plat::gpu::morphology {

// A square of side 2^level inside a flat shape; x, y of its top-left pixel
// from the kernel's top-left.
struct Square {
  int32_t x;
  int32_t y;
  int32_t level;
};

// Squares whose union is exactly the shape (`inside` row by row, width x
// height), chosen greedily by the most pixels each adds: a disc of side 83
// needs about 100, against 165 reads for its rows.
std::vector<Square> coverWithSquares(const std::vector<bool>& inside, int width, int height);

}  // namespace plat::gpu::morphology
