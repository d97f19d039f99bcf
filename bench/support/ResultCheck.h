#pragma once

// What a benchmark checks before it times anything: its result against what
// it should be (a reference's bytes, a CPU twin's, or a property), so that a
// wrong or empty result ends the benchmark with an error instead of a figure.

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <memory>
#include <string>

class KPMetalImage;

namespace benchcheck {

// How far two images of one size and type are apart, channel by channel.
struct Difference {
  int worst = 0;        // the largest difference of one channel
  size_t beyond = 0;    // channels that differ by more than the tolerance
  size_t channels = 0;  // channels compared
};

Difference compare(const cv::Mat& got, const cv::Mat& want, int tolerance);

// True when `got` is `want` to within `tolerance` in every channel but at
// most a `share` of them; otherwise ends the benchmark with an error naming
// `what` and how far they differ.
bool expectClose(benchmark::State& state, const std::string& what, const cv::Mat& got, const cv::Mat& want,
                 int tolerance, double share = 0);

// True when `holds`; otherwise ends the benchmark with `what` as its error.
bool expect(benchmark::State& state, bool holds, const std::string& what);

// The image's pixels read back (RGBA8, straight as stored); empty when it
// has none.
cv::Mat readBack(KPMetalImage& image);
inline cv::Mat readBack(const std::shared_ptr<KPMetalImage>& image) {
  return image ? readBack(*image) : cv::Mat();
}

}  // namespace benchcheck
