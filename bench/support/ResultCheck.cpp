/*
 * Compares images channel by channel and turns a miss into a benchmark error. expectClose rejects
 * empty or mismatched images, has compare count the differing channels, and passes the verdict to
 * expect, where the error is set. After a false return the caller should leave, since setting the
 * error does not itself return from the benchmark function.
 */
#include "support/ResultCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"

namespace benchcheck {

Difference compare(const cv::Mat& got, const cv::Mat& want, int tolerance) {
  Difference difference;
  if (got.size() != want.size() || got.type() != want.type() || got.depth() != CV_8U) {
    // 256 is more than two bytes can differ by, so it marks images that cannot be compared; all
    // channels count as beyond.
    difference.worst = 256;
    difference.beyond = difference.channels = want.total() * size_t(want.channels());
    return difference;
  }
  const int width = got.cols * got.channels();
  for (int y = 0; y < got.rows; ++y) {
    const uint8_t* a = got.ptr<uint8_t>(y);
    const uint8_t* b = want.ptr<uint8_t>(y);
    for (int x = 0; x < width; ++x) {
      const int off = std::abs(int(a[x]) - int(b[x]));
      difference.worst = std::max(difference.worst, off);
      difference.beyond += off > tolerance;
    }
  }
  difference.channels = size_t(got.rows) * size_t(width);
  return difference;
}

bool expectClose(benchmark::State& state, const std::string& what, const cv::Mat& got, const cv::Mat& want,
                 int tolerance, double share) {
  // Caught first: two empty images would otherwise match, with 0 of 0 channels off.
  if (got.empty() || want.empty()) return expect(state, false, what + ": no pixels to compare");
  if (got.size() != want.size() || got.type() != want.type())
    return expect(state, false,
                  fmt::format("{}: {}x{} (type {}) where {}x{} (type {}) was wanted", what, got.cols,
                              got.rows, got.type(), want.cols, want.rows, want.type()));
  const Difference difference = compare(got, want, tolerance);
  // A share of 0.01 over 4000 channels lets 40 differ.
  const bool close = double(difference.beyond) <= share * double(difference.channels);
  return expect(state, close,
                fmt::format("{}: {} of {} channels differ by more than {} (at most {}), the worst by {}",
                            what, difference.beyond, difference.channels, tolerance,
                            size_t(share * double(difference.channels)), difference.worst));
}

bool expect(benchmark::State& state, bool holds, const std::string& what) {
  if (holds) return true;
  // Keeps the first error, which later checks must not replace.
  if (!state.error_occurred()) state.SkipWithError(what.c_str());
  return false;
}

cv::Mat readBack(KPMetalImage& image) {
  const auto pixels = image.getPixelRepresentation();
  if (!pixels || pixels->width() == 0 || pixels->height() == 0) return {};
  // The Mat only borrows the pixel memory, so it is cloned before `pixels` goes away.
  return cv::Mat(pixels->height(), pixels->width(), CV_8UC4, pixels->pixelArray()).clone();
}

}  // namespace benchcheck
