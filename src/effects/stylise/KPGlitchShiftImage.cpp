/*
 * Builds the rows of the shift texture from random draws and, for VSH, from profiles measured on
 * pictures by profile(). The order of the draws is part of the result: adding or moving one
 * changes the texture a given seed produces.
 */
#include "effects/stylise/KPGlitchShiftImage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

float at(const std::vector<float>& profile, int row) {
  return size_t(row) < profile.size() ? profile[size_t(row)] : 0.0f;
}

}  // namespace

// Draw 60 gives p = 0.22 and 0.72 × 20 = 14.4, so 14; draw 99 gives 15.96, so 15.
int KPGlitchShiftImage::bandThreshold(unsigned draw) {
  const double p = double(draw % 100) / 500.0 + 0.1;
  return int(std::trunc((p + 0.5) * 20.0));
}

oZImage KPGlitchShiftImage::randomBands(Generator& generator) {
  oZImage image(1, kRows);
  std::array<uint8_t, 4> band{};
  for (auto& byte : band) byte = randomByte(generator);
  const int threshold = bandThreshold(unsigned(generator() % 100));
  for (int row = 0; row < kRows; ++row) {
    // The row is written before the draw, so a new colour starts on the next row.
    std::copy(band.begin(), band.end(), image.getPixelY(0, row));
    if (int(generator() % 1024) < threshold)
      for (auto& byte : band) byte = randomByte(generator);
  }
  image.forceDirty();
  return image;
}

oZImage KPGlitchShiftImage::vshShift(Generator& generator, const std::vector<float>& profile1,
                                     const std::vector<float>& profile2, float weight1, float weight2) {
  oZImage image(1, kRows);
  uint8_t red = randomByte(generator);
  uint8_t blue = randomByte(generator);
  for (int row = 0; row < kRows; ++row) {
    uint8_t* pixel = image.getPixelY(0, row);
    const double shift =
        (double(at(profile1, row)) * weight1 + double(at(profile2, row)) * weight2) * 127 + 128;
    pixel[0] = red;
    pixel[1] = 0;
    pixel[2] = blue;
    // With both weights 0.03 and both profiles at 1, the shift is 0.06 × 127 + 128 = 135.62,
    // stored as 135. The clamp comes before the cast because converting an out-of-range double to
    // a byte is undefined.
    pixel[3] = uint8_t(std::clamp(std::trunc(shift), 0.0, 255.0));
    if (int(generator() % 1024) < kVSHChance) {
      red = randomByte(generator);
      blue = randomByte(generator);
    }
  }
  image.forceDirty();
  return image;
}

std::vector<float> KPGlitchShiftImage::profile(const oZImage& picture) {
  const int width = picture.width();
  std::vector<float> rows(size_t(std::max(picture.height(), 0)), 0.0f);
  if (width <= 0) return rows;
  float smallest = 1, largest = 0;
  for (int y = 0; y < picture.height(); ++y) {
    double sum = 0;
    int count = 0;
    for (int x = 0; x < width; ++x)
      if (picture.getPixelY(x, y)[0] < 128) {
        sum += x;
        ++count;
      }
    if (count == 0) continue;
    // Dark columns 70 to 79 of a width of 100 have mean 74.5 and give 0.245.
    const float value = float((sum / count - width * 0.5) / width);
    rows[size_t(y)] = value;
    smallest = std::min(smallest, value);
    largest = std::max(largest, value);
  }
  const float extent = std::max(std::abs(smallest), std::abs(largest));
  // If every measured row is exactly centred, the extent is 0 and dividing would yield NaN.
  if (extent > 0)
    for (float& value : rows) value /= extent;
  return rows;
}
