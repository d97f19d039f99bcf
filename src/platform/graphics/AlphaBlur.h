#pragma once

#include <cstdint>
#include <span>

namespace plat::graphics {

// Gaussian blur of an 8-bit plane in place, edges treated as transparent
// (zero). Sigma below 0.1 leaves the plane as it is.
void gaussianBlurAlpha(std::span<uint8_t> plane, int width, int height, int stride, double sigma);

// Pixels a blur of this sigma spreads into (3 sigma, rounded up).
int blurMargin(double sigma);

}  // namespace plat::graphics
