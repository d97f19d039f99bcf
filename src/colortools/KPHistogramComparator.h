#pragma once

// Measures how far apart the colour histograms of three images are and logs
// the distances. Nothing in the editor calls it.

#include <array>

namespace cv {
class Mat;
}

class KPHistogramComparator {
 public:
  // Three 8-bit RGB images; 1 when compared, 0 (and a log line) otherwise.
  int compareHistogramOfImageAndImageToImage(const cv::Mat& first, const cv::Mat& second,
                                             const cv::Mat& third);
  // Bhattacharyya distances of the first and second, the first and third,
  // and the second and third images' XYZ histograms (0 when alike).
  static std::array<double, 3> distances(const cv::Mat& first, const cv::Mat& second, const cv::Mat& third);
};
