/*
 * Splits a filter over row bands run in parallel, and checks the banded result against a single
 * whole-image call. The filter must write into the band it is given: if it reallocated that Mat,
 * its rows would never reach the destination.
 */
#include "support/RowBands.h"

#include <algorithm>

namespace benchbands {

void filterInRowBands(const cv::Mat& source, cv::Mat& destination, const Filter& filter) {
  destination.create(source.size(), source.type());
  const int bands = std::clamp(cv::getNumThreads(), 1, std::max(1, source.rows));
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    for (int band = range.start; band < range.end; ++band) {
      // Ten rows in four bands split at 0, 2, 5, 7 and 10, with no gap or overlap.
      const cv::Range rows(source.rows * band / bands, source.rows * (band + 1) / bands);
      cv::Mat destinationBand = destination.rowRange(rows);
      filter(source.rowRange(rows), destinationBand);
    }
  });
}

bool bandsMatchOneCall(const cv::Mat& source, cv::Mat& destination, const Filter& filter) {
  cv::Mat whole;
  filter(source, whole);
  filterInRowBands(source, destination, filter);
  // Size and type are tested first, as comparing mismatched matrices throws.
  return whole.size() == destination.size() && whole.type() == destination.type() &&
         cv::countNonZero(whole.reshape(1) != destination.reshape(1)) == 0;
}

}  // namespace benchbands
