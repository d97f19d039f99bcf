#pragma once

// The glitch pass's shift texture, one pixel wide and kRows tall, and the
// distortion profiles it is made from. Every random byte is a draw of the
// caller's generator modulo 256, so a seeded generator gives the same
// texture each time.
//
// - randomBands: runs of random RGBA colour; after each row a new colour
//   starts with chance T / 1024, T from 12 to 15 (drawn once per texture).
// - vshShift: runs of random red and blue (a new pair with chance 12 / 1024
//   after each row), green 0, and in alpha the row's displacement
//   trunc((p1 × w1 + p2 × w2) × 127 + 128), 128 meaning none. A profile
//   shorter than kRows reads 0 past its end.
// - profile: per row of a picture, the mean column of its dark pixels (red
//   below 128) as (c − W / 2) / W, scaled so that the largest magnitude is 1.
//   A row without a dark pixel reads 0; a flat profile stays 0.

#include <random>
#include <vector>

#include "core/oZImage.h"

class KPGlitchShiftImage {
 public:
  using Generator = std::mt19937;
  static constexpr int kRows = 1024;
  static constexpr int kVSHChance = 12;

  static oZImage randomBands(Generator& generator);
  static oZImage vshShift(Generator& generator, const std::vector<float>& profile1,
                          const std::vector<float>& profile2, float weight1, float weight2);
  static std::vector<float> profile(const oZImage& picture);
  // The band threshold T for a draw of rand() % 100.
  static int bandThreshold(unsigned draw);

 private:
  static uint8_t randomByte(Generator& generator) { return uint8_t(generator() % 256); }
};
