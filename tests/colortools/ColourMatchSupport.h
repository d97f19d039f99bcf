#pragma once

// What the colour matching tests share: GPU images read into OpenCV
// matrices and outputs of a source's size.

#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"

namespace matchtest {

inline cv::Mat matOf(const std::shared_ptr<KPMetalImage>& image) {
  const auto cpu = image->getPixelRepresentation();
  return cv::Mat(cpu->height(), cpu->width(), CV_8UC4, cpu->pixelArray()).clone();
}

inline cv::Mat rgbOf(const cv::Mat& rgba) {
  cv::Mat rgb;
  cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
  return rgb;
}

inline std::shared_ptr<KPMetalImage> outputFor(const std::shared_ptr<KPMetalImage>& source) {
  return KPMetalImage::createWithSizeAndUsage(source->size(), KPMetalImage::kReadWriteRenderUsage);
}

}  // namespace matchtest
