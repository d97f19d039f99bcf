/*
 * Computes the blur map's weights and paints them into a one-row image.
 */
#include "effects/blur/KPBlurMap.h"

namespace blurmap {

std::array<uint8_t, 4> weightsAt(int k) {
  // k = 100 gives segment 1 and i = 36, so green is 36 x 255 / 63 = 145 and red 27 x 255 / 63 =
  // 109.
  const int segment = k / 64, i = k % 64;
  const auto up = uint8_t(i * 255 / 63), down = uint8_t((63 - i) * 255 / 63);
  std::array<uint8_t, 4> weights{};
  weights[size_t(segment)] = up;
  if (segment > 0) weights[size_t(segment - 1)] = down;
  return weights;
}

oZImage makeImage() {
  oZImage image(kWidth, 1);
  for (int k = 0; k < kWidth; ++k) {
    const auto weights = weightsAt(k);
    uint8_t* pixel = image.getPixelY(k, 0);
    for (size_t c = 0; c < 4; ++c) pixel[c] = weights[c];
  }
  image.forceDirty();
  return image;
}

}  // namespace blurmap
