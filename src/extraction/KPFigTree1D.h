#pragma once

// Six one-dimensional colour densities of a picture (the three channels and
// their three pairwise differences) on a grid of 256 values, each the mean of
// Gaussian kernels (σ 0.1) over about 39 % of the pixels, sampled at random.
// A pixel's likelihood is the product of its six densities.

#include <array>
#include <cstdint>
#include <optional>

#include "extraction/figtree.h"

namespace cv {
class Mat;
}

class KPFigTree1D {
 public:
  // The random sampling is seeded from the clock, or from `seed`.
  explicit KPFigTree1D(std::optional<uint32_t> seed = std::nullopt);

  // An 8-bit three-channel picture.
  void setupWithSamples(const cv::Mat& picture);
  // Channel 0..5 into `destination` (256 floats); zero when no pixel is sampled.
  void computeProbabilitiesProbabilitiesForChannel(const cv::Mat& picture, float* destination, int channel);
  // The likelihoods of three pixels (three bytes each) into likelihoods[0..2].
  void computeLikelyhooldsForP2P3Likelyhoods(const uint8_t* p1, const uint8_t* p2, const uint8_t* p3,
                                             float* likelyhoods) const;

  const std::array<float, 256>& targets() const { return mTargets; }
  const std::array<float, 256>& probabilities(int channel) const { return mProbabilities[size_t(channel)]; }

  // The feature of channel 0..5 of a pixel's three bytes, and the table index
  // of a channel difference a − b.
  static float feature(const uint8_t* pixel, int channel);
  static int differenceIndex(int a, int b);

 private:
  float likelihood(const uint8_t* pixel) const;

  std::array<float, 256> mTargets{};
  std::array<std::array<float, 256>, 6> mProbabilities{};
  FigtreeRandom random_;
};
