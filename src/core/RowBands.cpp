/*
 * Splits rows into contiguous bands run through OpenCV's parallel loop.
 */
#include "core/RowBands.h"

#include <opencv2/core.hpp>

#include <algorithm>

namespace rowbands {

void forEachRowBand(int rows, const std::function<void(int firstRow, int endRow)>& body) {
  // No more bands than rows, so none is empty unless there are no rows.
  const int bands = std::clamp(cv::getNumThreads(), 1, std::max(1, rows));
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    // Ten rows in four bands give [0, 2), [2, 5), [5, 7) and [7, 10).
    for (int band = range.start; band < range.end; ++band)
      body(rows * band / bands, rows * (band + 1) / bands);
  });
}

void filterInRowBands(const cv::Mat& source, cv::Mat& destination, const Filter& filter) {
  destination.create(source.size(), source.type());
  forEachRowBand(source.rows, [&](int firstRow, int endRow) {
    const cv::Range rows(firstRow, endRow);
    // This header shares the destination's pixels; a filter that reallocated it would leave the
    // destination unwritten.
    cv::Mat destinationBand = destination.rowRange(rows);
    filter(source.rowRange(rows), destinationBand);
  });
}

bool bandsMatchOneCall(const cv::Mat& source, cv::Mat& destination, const Filter& filter) {
  cv::Mat whole;
  filter(source, whole);
  filterInRowBands(source, destination, filter);
  // Size and type come first because the comparison needs matching matrices.
  return whole.size() == destination.size() && whole.type() == destination.type() &&
         cv::countNonZero(whole.reshape(1) != destination.reshape(1)) == 0;
}

}  // namespace rowbands
