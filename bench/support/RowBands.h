#pragma once

// OpenCV filters that run on one core in this build (cv::blur, cv::boxFilter,
// cv::transform) run over row bands on every core instead: each band filters
// its rows of the source into the same rows of the destination. A filter
// over a band of a larger image reads the rows beyond the band as its
// neighbours, not as a border, so the bytes are those of the whole-image
// call.

#include <opencv2/core.hpp>

#include <algorithm>
#include <thread>

namespace benchsupport {

// `filter(sourceRows, destinationRows)` over row bands of `source` on every
// core, into `destination` (made of `type` and the source's size).
template <typename Filter>
void inRowBands(const cv::Mat& source, cv::Mat& destination, int type, const Filter& filter) {
  destination.create(source.size(), type);
  const int bands = int(std::max(1u, std::thread::hardware_concurrency())) * 4;
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    for (int band = range.start; band < range.end; ++band) {
      const cv::Range rows(source.rows * band / bands, source.rows * (band + 1) / bands);
      if (rows.empty()) continue;
      cv::Mat out = destination.rowRange(rows);
      filter(source.rowRange(rows), out);
    }
  });
}

}  // namespace benchsupport
