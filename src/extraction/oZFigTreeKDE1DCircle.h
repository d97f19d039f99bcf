#pragma once

// The six colour densities of the masked pixels inside a circle of a
// six-feature image, and a likelihood map raised inside that circle by the
// product of a pixel's densities, weighted down towards the rim. The magic
// lasso and the object extractor sample circles along a painted loop, once
// for the foreground seeds and once for the background ones.
//
// A circle without masked pixels gives zero densities and leaves the map as
// it was.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "extraction/figtree.h"

class oZImage8Bit;

class oZFigTreeKDE1DCircle {
 public:
  // The transform's automatic choice draws from a generator seeded from the
  // clock, or from `seed`.
  explicit oZFigTreeKDE1DCircle(std::optional<uint32_t> seed = std::nullopt);

  // `features` holds six floats per pixel of the mask, row-major.
  void computeProbabilitiesMaskProbabilitiesForChannelAtXYRadius(std::span<const float> features,
                                                                 const oZImage8Bit& mask, float* destination,
                                                                 int channel, int x, int y, int radius);
  // `likelyhood` holds one float per pixel of the mask. Sizes that do not
  // match the mask are refused with a log line.
  void computeLikelyhoodMaskLikelyhoodAtXYRadius(std::span<const float> features, const oZImage8Bit& mask,
                                                 std::span<float> likelyhood, int x, int y, int radius);

  const std::array<float, 256>& probabilities(int channel) const { return mProbabilities[size_t(channel)]; }

  // The kernel density of `samples` at the 256 targets into `destination`
  // (zero without samples): weights 1/n, bandwidth 0.14142136, epsilon 0.01.
  static void density(const std::vector<float>& samples, const float* targets, float* destination,
                      FigtreeRandom& random);
  // The table index of a feature value.
  static int tableIndex(float value);

 private:
  std::array<float, 256> mTargets{};
  std::array<std::array<float, 256>, 6> mProbabilities{};
  FigtreeRandom random_;
};
