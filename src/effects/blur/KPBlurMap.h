#pragma once

// The blur pyramid's 256 x 1 weight row. Pixel k lies in segment k / 64 at
// position i = k % 64; its channels weigh the four blur levels (red level 1
// ... alpha level 4): each segment fades one level out and the next in, so a
// blur amount a in 0..1 read at pixel round(a x 255) gives weights that sum
// to at most 1, the rest going to the sharp image.

#include <array>
#include <cstdint>

#include "core/oZImage.h"

namespace blurmap {

constexpr int kWidth = 256;

// The four weights (bytes) of pixel k.
std::array<uint8_t, 4> weightsAt(int k);
oZImage makeImage();

}  // namespace blurmap
