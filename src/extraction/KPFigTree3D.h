#pragma once

// One three-dimensional colour density of all pixels of a picture on a
// 64 × 64 × 64 grid (the mean of Gaussian kernels, σ 0.1), and the density at
// a pixel's nearest grid point.

#include <cstdint>
#include <optional>
#include <vector>

#include "extraction/figtree.h"

namespace cv {
class Mat;
}

class KPFigTree3D {
 public:
  static constexpr int kSide = 64;

  // The transform's draws are seeded from the clock, or from `seed`.
  explicit KPFigTree3D(std::optional<uint32_t> seed = std::nullopt);

  // An 8-bit three-channel picture; every pixel is a sample.
  void setupWithSamples(const cv::Mat& picture);
  // The density at each pixel's grid point (three bytes each) into likelihoods[0..1].
  void computeLikelyhooldsForAndPixelLikelyhoods(const uint8_t* p1, const uint8_t* p2,
                                                 float* likelyhoods) const;

  static int gridIndex(const uint8_t* pixel);
  const std::vector<float>& probabilities() const { return mProbabilities; }

 private:
  std::vector<float> mTargets;
  std::vector<float> mProbabilities;
  FigtreeRandom random_;
};
