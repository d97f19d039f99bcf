#pragma once

// OpenCV 4.6, as Debian builds it, runs dilate, erode, morphologyEx and
// boxFilter on one core. These run the same call on bands of rows, one band
// per core: a call on a band reads the rows around it from the whole image
// (the border is not isolated), so the bands together write the bytes one
// call on the whole image writes.

#include <opencv2/core/mat.hpp>

#include <functional>

namespace rowbands {

// One OpenCV neighbourhood call from `source` into `destination`.
using Filter = std::function<void(const cv::Mat& source, cv::Mat& destination)>;

// `destination` becomes the size and type of `source` and must not share its
// pixels.
void filterInRowBands(const cv::Mat& source, cv::Mat& destination, const Filter& filter);

// Whether the bands write exactly the bytes of one call on the whole image.
// The banded result is left in `destination`.
bool bandsMatchOneCall(const cv::Mat& source, cv::Mat& destination, const Filter& filter);

// Runs `body` over [0, rows) split into one band of rows per core.
void forEachRowBand(int rows, const std::function<void(int firstRow, int endRow)>& body);

}  // namespace rowbands
