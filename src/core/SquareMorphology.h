#pragma once

// Dilation and erosion of an 8-bit mask by a k x k square anchored at
// (k / 2, k / 2), where pixels beyond the image take no part (what OpenCV's
// dilate and erode give with their default constant border), on bands of
// rows over every core. A row's run of k is taken in log2(k) doubling steps
// and a column's with van Herk / Gil-Werman blocks, so the cost does not grow
// with k; the rows are worked in short chunks that stay in the core's cache,
// so the result can go straight into the alpha of RGBA pixels without being
// held as an image of its own.

#include <opencv2/core/mat.hpp>

namespace squaremorphology {

// `destination` becomes an 8-bit image of `mask`'s size (k >= 1; k = 1
// copies). `mask` is CV_8UC1 and must not share pixels with `destination`.
void apply(const cv::Mat& mask, cv::Mat& destination, int k, bool dilate);

// The same result written into the alpha byte of `rgba` (CV_8UC4, the size
// of `mask`); the colour bytes are left as they are.
void applyIntoAlpha(const cv::Mat& mask, cv::Mat& rgba, int k, bool dilate);

}  // namespace squaremorphology
