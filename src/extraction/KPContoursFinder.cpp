/*
 * Thresholds a mask to two values, lets OpenCV trace the borders and converts the traced points to
 * the platform's type.
 */
#include "extraction/KPContoursFinder.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/oZImage8Bit.h"
#include "platform/foundation/Log.h"

std::vector<std::vector<plat::Point>> KPContoursFinder::findContours(const oZImage8Bit& mask) const {
  std::vector<std::vector<plat::Point>> result;
  if (mask.isEmpty()) return result;
  // Wraps the mask's own bytes without a copy, taking each row as width bytes with no padding. The
  // threshold writes only to binary, so the const mask stays unchanged.
  const cv::Mat source(mask.height(), mask.width(), CV_8UC1, const_cast<uint8_t*>(mask.pixelBuffer()));
  cv::Mat binary;
  // The comparison is strict: 128 becomes 0 and 129 becomes 255.
  cv::threshold(source, binary, 128, 255, cv::THRESH_BINARY);
  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> hierarchy;
  // RETR_LIST returns the borders of holes beside the outer ones and records no parents;
  // CHAIN_APPROX_NONE keeps each border pixel instead of only the corners.
  cv::findContours(binary, contours, hierarchy, cv::RETR_LIST, cv::CHAIN_APPROX_NONE, cv::Point(0, 0));
  plat::logDebug("Number of contours = {}", contours.size());
  for (size_t i = 0; i < contours.size(); ++i) plat::logDebug("    item :{} -> {}", i, contours[i].size());
  for (size_t i = 0; i < contours.size(); ++i) {
    if (hierarchy[i][3] != -1) {
      plat::logDebug("Contour {} ignored", i);
      continue;
    }
    std::vector<plat::Point> points;
    points.reserve(contours[i].size());
    for (const cv::Point& p : contours[i]) points.push_back({double(p.x), double(p.y)});
    result.push_back(std::move(points));
  }
  return result;
}
