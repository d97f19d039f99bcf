/*
 * Scales RGBA pictures with OpenCV. The fit and fill variants differ only in taking the smaller or
 * the larger of the two side ratios, and both go through scaledBy to resized, which does the work.
 * Empty images and sizes that are not positive give an empty image.
 */
#include "platform/imageio/ImageResizer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace plat::imageio {

namespace {

graphics::Image scaledBy(const graphics::Image& image, double factor) {
  // A very flat picture must keep at least one pixel: 4000x10 fitted into 100x100 has factor
  // 0.025, and 0.25 rows round to 0.
  const int width = std::max(1, static_cast<int>(std::lround(image.pixelWidth() * factor)));
  const int height = std::max(1, static_cast<int>(std::lround(image.pixelHeight() * factor)));
  return ImageResizer::resized(image, width, height);
}

}  // namespace

graphics::Image ImageResizer::resized(const graphics::Image& image, int width, int height) {
  if (image.isEmpty() || width <= 0 || height <= 0) return {};
  if (width == image.pixelWidth() && height == image.pixelHeight()) return image;
  // The matrix borrows the image's pixels without copying them; resize only reads its source,
  // which is why the const can be cast away.
  const cv::Mat source(image.pixelHeight(), image.pixelWidth(), CV_8UC4,
                       const_cast<uint8_t*>(image.pixels().data()));
  cv::Mat result;
  // Area averaging is chosen when both sides get smaller; if either grows or stays, linear
  // interpolation is used.
  const bool shrinking = width < image.pixelWidth() && height < image.pixelHeight();
  cv::resize(source, result, cv::Size(width, height), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
  auto scaled =
      graphics::Image::fromRGBA(width, height, std::span<const uint8_t>(result.data, result.step[0] * height),
                                static_cast<int>(result.step[0]), image.scale(), image.orientation());
  return scaled ? *scaled : graphics::Image();
}

graphics::Image ImageResizer::resizedToFit(const graphics::Image& image, int boxWidth, int boxHeight) {
  if (image.isEmpty() || boxWidth <= 0 || boxHeight <= 0) return {};
  return scaledBy(image, std::min(static_cast<double>(boxWidth) / image.pixelWidth(),
                                  static_cast<double>(boxHeight) / image.pixelHeight()));
}

graphics::Image ImageResizer::resizedToFill(const graphics::Image& image, int boxWidth, int boxHeight) {
  if (image.isEmpty() || boxWidth <= 0 || boxHeight <= 0) return {};
  // A 4000x3000 picture covering 200x200 takes the larger ratio, 200/3000, and becomes 267x200.
  return scaledBy(image, std::max(static_cast<double>(boxWidth) / image.pixelWidth(),
                                  static_cast<double>(boxHeight) / image.pixelHeight()));
}

}  // namespace plat::imageio
