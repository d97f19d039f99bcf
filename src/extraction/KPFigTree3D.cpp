/*
 * Builds a colour density over a cube of grid points and answers lookups from it. The constructor
 * lays out the grid once, setupWithSamples() computes the density at its points, and gridIndex()
 * turns a pixel into the position of the nearest one. Grid, density table and index must keep the
 * same axis order; until a picture has been set up, the lookups give zero.
 */
#include "extraction/KPFigTree3D.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <cmath>

#include "platform/foundation/Log.h"

namespace {

// The step is 1/63, which spreads 64 points over 0..1 with both ends included. kToGrid is 63/255
// and takes a byte to the same axis.
constexpr float kGridStep = 0.015873017f;
constexpr float kToGrid = 0.24705882f;

}  // namespace

KPFigTree3D::KPFigTree3D(std::optional<uint32_t> seed)
    : mProbabilities(size_t(kSide) * kSide * kSide, 0.0f),
      random_(
          seed.value_or(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()))) {
  mTargets.reserve(size_t(kSide) * kSide * kSide * 3);
  for (int k = 0; k < kSide; ++k) {
    for (int j = 0; j < kSide; ++j) {
      // The first channel runs fastest, which is the order gridIndex() relies on.
      for (int i = 0; i < kSide; ++i) {
        mTargets.push_back(float(i) * kGridStep);
        mTargets.push_back(float(j) * kGridStep);
        mTargets.push_back(float(k) * kGridStep);
      }
    }
  }
}

int KPFigTree3D::gridIndex(const uint8_t* p) {
  // Byte 128 gives 31.6 and rounds to 32, and 255 gives 63. The largest index is therefore 63 + 64
  // * 63 + 4096 * 63 = 262143, the last entry of the table.
  const auto axis = [](uint8_t b) { return static_cast<int>(std::lround(float(b) * kToGrid)); };
  return axis(p[0]) + kSide * axis(p[1]) + kSide * kSide * axis(p[2]);
}

void KPFigTree3D::setupWithSamples(const cv::Mat& picture) {
  // A refused picture leaves the densities of the previous one in place.
  if (picture.type() != CV_8UC3 || picture.empty()) {
    plat::logError("KPFigTree3D: samples must be a non-empty 8-bit three-channel picture");
    return;
  }
  const int count = picture.rows * picture.cols;
  std::vector<float> samples;
  samples.reserve(size_t(count) * 3);
  double sums[3] = {0, 0, 0};
  for (int r = 0; r < picture.rows; ++r) {
    const uint8_t* row = picture.ptr<uint8_t>(r);
    for (int c = 0; c < picture.cols * 3; ++c) {
      // Scales to 0..1, the range of the grid points; the sums serve only the log.
      samples.push_back(float(row[c]) * 0.003921569f);
      sums[c % 3] += row[c];
    }
  }
  const double scale = 2.0 / (3.0 * count);
  plat::logDebug("L = {:f}, a = {:f}, b = {:f}", sums[0] * scale, sums[1] * scale, sums[2] * scale);
  plat::logDebug("Number of sources : {}", count);
  std::fill(mProbabilities.begin(), mProbabilities.end(), 0.0f);
  // Weights of 1/count turn the sum of kernels into a mean, so pictures of different sizes give
  // comparable densities.
  const std::vector<float> weights(size_t(count), static_cast<float>(1.0 / count));
  // figtree's kernel is exp(-d²/h²), so the bandwidth passed is σ times the square root of 2: 0.1
  // becomes 0.14142136. The 0.01 is the error the approximation may make.
  figtree(3, count, kSide * kSide * kSide, 1, samples.data(), 0.14142136f, weights.data(), mTargets.data(),
          0.01f, mProbabilities.data(), FIGTREE_EVAL_AUTO, FIGTREE_PARAM_NON_UNIFORM, FIGTREE_TRUNC_CLUSTER,
          0, &random_);
}

void KPFigTree3D::computeLikelyhooldsForAndPixelLikelyhoods(const uint8_t* p1, const uint8_t* p2,
                                                            float* likelyhoods) const {
  likelyhoods[0] = mProbabilities[size_t(gridIndex(p1))];
  likelyhoods[1] = mProbabilities[size_t(gridIndex(p2))];
}
