/*
 * Turns RGBA pixels into a float saliency map through OpenCV. The buffer is checked against the
 * stated size, stripped of alpha, handed to the saliency module, and the result is brought to one
 * float type before it is copied into a MultiArray. A failed check or an OpenCV exception ends in
 * a log line and an empty optional.
 */
#include "platform/ml/SaliencyRequest.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/saliency.hpp>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"

namespace plat::ml {

std::optional<MultiArray> SaliencyRequest::computeSaliency(std::span<const uint8_t> rgba, int width,
                                                           int height) {
  // Widening to size_t before multiplying matters: 50000 x 50000 x 4 is 10^10, which overflows a
  // 32-bit int.
  if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
    logError("Saliency: no map for an image of {}x{} with {} bytes", width, height, rgba.size());
    return std::nullopt;
  }
  try {
    // The Mat wraps the caller's bytes without copying; the const_cast is needed by the
    // constructor, and the pixels are only read.
    const cv::Mat image(height, width, CV_8UC4, const_cast<uint8_t*>(rgba.data()));
    cv::Mat bgr;
    cv::cvtColor(image, bgr, cv::COLOR_RGBA2BGR);
    cv::Mat map;
    if (!cv::saliency::StaticSaliencyFineGrained::create()->computeSaliency(bgr, map) || map.empty()) {
      logError("Saliency: the computation found no map");
      return std::nullopt;
    }
    // The module's map type has changed between versions; what we hand on
    // is always floats in 0..1 at the input's size.
    if (map.depth() == CV_8U) map.convertTo(map, CV_32F, 1.0 / 255.0);
    if (map.type() != CV_32FC1 || map.cols != width || map.rows != height) {
      logError("Saliency: unexpected map of {}x{}, type {}", map.cols, map.rows, map.type());
      return std::nullopt;
    }
    // Height comes first, so walking y, then x fills row-major order: with width 5, pixel x=2, y=1
    // lands at index 7.
    MultiArray result({height, width}, ElementType::Float32);
    float* out = result.floatData();
    for (int y = 0; y < height; ++y) {
      const float* row = map.ptr<float>(y);
      for (int x = 0; x < width; ++x) {
        // std::clamp passes NaN through, hence the separate test; infinities also become 0, not 1.
        const float value = row[x];
        *out++ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
      }
    }
    return result;
  } catch (const std::exception& error) {
    logError("Saliency: the computation failed: {}", error.what());
    return std::nullopt;
  }
}

}  // namespace plat::ml
