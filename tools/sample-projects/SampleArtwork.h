#pragma once

// The pictures of the sample projects, drawn here so that nothing is
// downloaded: straight RGBA images (alpha 0 outside the cut-outs).

#include <opencv2/core/mat.hpp>

namespace samples {

// Sky with a low sun over two rows of hills.
cv::Mat drawHillsAtSunset(int width, int height);
// A striped hot-air balloon with its basket, cut out.
cv::Mat drawBalloon(int width, int height);
// Pastel tiles with rings, for a collage background.
cv::Mat drawTiles(int width, int height);
// A flower with `petals` petals of the given colour (R, G, B), cut out.
cv::Mat drawFlower(int side, int petals, const cv::Scalar& petalColor);

}  // namespace samples
