/*
 * Turns three images into normalised three-dimensional XYZ histograms and compares them pairwise.
 * The public entry checks the images before distances runs, because the conversion in histogramOf
 * throws on an empty image; a direct caller of distances must meet that condition itself.
 */
#include "colortools/KPHistogramComparator.h"

#include <opencv2/imgproc.hpp>

#include "platform/foundation/Log.h"

namespace {

// The histogram has 50 x 60 x 60 = 180,000 bins, so even a large image leaves many of them empty.
cv::Mat histogramOf(const cv::Mat& image) {
  cv::Mat xyz, histogram;
  cv::cvtColor(image, xyz, cv::COLOR_RGB2XYZ);
  const int channels[] = {0, 1, 2};
  const int bins[] = {50, 60, 60};
  const float first[] = {0, 180}, second[] = {0, 256}, third[] = {0, 256};
  const float* ranges[] = {first, second, third};
  cv::calcHist(&xyz, 1, channels, cv::Mat(), histogram, 3, bins, ranges);
  // Scales the counts so the fullest bin becomes 1 and the emptiest 0, which keeps images of
  // different sizes comparable.
  cv::normalize(histogram, histogram, 0, 1, cv::NORM_MINMAX);
  return histogram;
}

bool isRgb8(const cv::Mat& image) {
  return image.type() == CV_8UC3 && !image.empty();
}

}  // namespace

std::array<double, 3> KPHistogramComparator::distances(const cv::Mat& first, const cv::Mat& second,
                                                       const cv::Mat& third) {
  const cv::Mat a = histogramOf(first), b = histogramOf(second), c = histogramOf(third);
  return {cv::compareHist(a, b, cv::HISTCMP_BHATTACHARYYA), cv::compareHist(a, c, cv::HISTCMP_BHATTACHARYYA),
          cv::compareHist(b, c, cv::HISTCMP_BHATTACHARYYA)};
}

int KPHistogramComparator::compareHistogramOfImageAndImageToImage(const cv::Mat& first, const cv::Mat& second,
                                                                  const cv::Mat& third) {
  if (!isRgb8(first) || !isRgb8(second) || !isRgb8(third)) {
    plat::logError("KPHistogramComparator: three 8-bit RGB images are required");
    return 0;
  }
  const auto d = distances(first, second, third);
  plat::logInfo("Compare: {:f} RGB = {:f} YUV = {:f}", d[0], d[1], d[2]);
  return 1;
}
