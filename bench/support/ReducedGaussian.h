#pragma once

// A Gaussian blur made with OpenCV the way this GPU's GaussianBlur makes it
// (src/platform/gpu/GaussianBlur.cpp): for a wide sigma the source reduced
// (area) by 2, 4 or 8, blurred at the sigma left after the reduction, and
// expanded back (bilinear). Edges replicated. Within a level or two of the
// exact Gaussian, and several times cheaper for wide sigmas.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace benchsupport {

// The factor the GPU's Gaussian reduces its source by for `sigma`.
inline int reductionFor(double sigma) {
  for (int factor : {8, 4, 2})
    if (sigma >= 3.5 * factor) return factor;
  return 1;
}

// The sigma, in reduced pixels, that the reduction leaves to blur by.
inline double reducedSigma(double sigma, int factor) {
  const double f = factor;
  return std::sqrt(std::max(sigma * sigma - (f * f - 1) / 12 - f * f / 6, 0.25)) / f;
}

// `source` blurred at `sigma` into `blurred`; `reduced` and `reducedBlur`
// are scratch images a caller keeps between calls.
inline void reducedGaussian(const cv::Mat& source, double sigma, cv::Mat& blurred, cv::Mat& reduced,
                            cv::Mat& reducedBlur) {
  const int factor = reductionFor(sigma);
  if (factor == 1) {
    cv::GaussianBlur(source, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    return;
  }
  cv::resize(source, reduced, source.size() / factor, 0, 0, cv::INTER_AREA);
  const double small = reducedSigma(sigma, factor);
  cv::GaussianBlur(reduced, reducedBlur, cv::Size(0, 0), small, small, cv::BORDER_REPLICATE);
  cv::resize(reducedBlur, blurred, source.size(), 0, 0, cv::INTER_LINEAR);
}

}  // namespace benchsupport
