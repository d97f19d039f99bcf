/*
 * Draws the sample pictures with OpenCV shapes into 8-bit matrices whose channels are R, G, B, A.
 * The two backgrounds fill every pixel with an opaque colour, while the two cut-outs start fully
 * transparent and gain alpha only where a shape is painted. Shapes are laid from back to front, so
 * the order of the drawing calls decides what covers what. Sizes derive from the arguments by
 * integer arithmetic, and no state is kept between calls.
 */
#include "SampleArtwork.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace samples {

namespace {

cv::Scalar rgb(double r, double g, double b, double a = 255) {
  return {r, g, b, a};
}

cv::Scalar mix(const cv::Scalar& a, const cv::Scalar& b, double t) {
  return a * (1 - t) + b * t;
}

// Fills rows top to bottom - 1. Dividing by the row count less one makes the last row exactly
// `to`; the lower limit of 1 avoids a division by zero for a single row, which gets `from`.
void verticalGradient(cv::Mat& image, int top, int bottom, const cv::Scalar& from, const cv::Scalar& to) {
  for (int y = top; y < bottom; ++y) {
    const double t = static_cast<double>(y - top) / std::max(1, bottom - top - 1);
    image.row(y).setTo(mix(from, to, t));
  }
}

std::vector<cv::Point> hillOutline(int width, int height, double base, double amplitude, double phase) {
  std::vector<cv::Point> outline;
  for (int x = 0; x <= width; x += 8) {
    // About 1.3 waves fit the width. As y points down, subtracting the wave lifts the crests: base
    // 0.68 and amplitude 0.06 keep the ridge between 0.62 and 0.74 of the height.
    const double wave = std::sin(x * 2 * std::numbers::pi / width * 1.3 + phase);
    outline.emplace_back(x, static_cast<int>(height * (base - amplitude * wave)));
  }
  // The two bottom corners close the shape, so the fill reaches from the ridge down to the
  // picture's lower edge.
  outline.emplace_back(width, height);
  outline.emplace_back(0, height);
  return outline;
}

}  // namespace

cv::Mat drawHillsAtSunset(int width, int height) {
  cv::Mat image(height, width, CV_8UC4);
  verticalGradient(image, 0, height, rgb(38, 52, 120), rgb(250, 160, 90));
  // Drawn before the hills so that they cover its foot: at 960x640 the sun ends at row 464, while
  // the far ridge below its centre starts at row 451.
  cv::circle(image, {width * 2 / 3, height * 3 / 5}, height / 8, rgb(255, 214, 120), cv::FILLED, cv::LINE_AA);
  const std::vector<std::vector<cv::Point>> far = {hillOutline(width, height, 0.68, 0.06, 0.4)};
  cv::fillPoly(image, far, rgb(70, 110, 90), cv::LINE_AA);
  const std::vector<std::vector<cv::Point>> near = {hillOutline(width, height, 0.82, 0.07, 2.1)};
  cv::fillPoly(image, near, rgb(40, 80, 50), cv::LINE_AA);
  return image;
}

cv::Mat drawBalloon(int width, int height) {
  // Transparent pixels carry the main colour, so smoothed edges fade out
  // instead of darkening.
  cv::Mat image(height, width, CV_8UC4, rgb(220, 60, 60, 0));
  const cv::Point centre(width / 2, height * 2 / 5);
  const cv::Size axes(width * 9 / 20, height * 7 / 20);
  const cv::Scalar stripes[] = {rgb(220, 60, 60), rgb(250, 220, 90), rgb(60, 140, 220)};
  // Narrowing ellipses of alternating colours read as vertical stripes.
  for (int band = 0; band < 6; ++band) {
    // Only the width shrinks, so a rim of each ellipse stays visible on both sides of the next.
    // For a 300-pixel picture the half-widths are 135, 112, 90, 67, 45 and 22.
    const cv::Size bandAxes(axes.width * (6 - band) / 6, axes.height);
    cv::ellipse(image, centre, bandAxes, 0, 0, 360, stripes[band % 3], cv::FILLED, cv::LINE_AA);
  }
  const int basketTop = height * 17 / 20;
  const cv::Rect basket(width * 2 / 5, basketTop, width / 5, height / 10);
  for (int side : {-1, 1}) {
    const cv::Point neck(centre.x + side * axes.width / 3, centre.y + axes.height - 4);
    const cv::Point corner(basket.x + (side > 0 ? basket.width : 0), basketTop);
    cv::line(image, neck, corner, rgb(90, 60, 40), 3, cv::LINE_AA);
  }
  // Painted after the ropes to cover their lower ends.
  cv::rectangle(image, basket, rgb(140, 90, 50), cv::FILLED, cv::LINE_AA);
  return image;
}

cv::Mat drawTiles(int width, int height) {
  cv::Mat image(height, width, CV_8UC4);
  const cv::Scalar pastels[] = {rgb(244, 214, 204), rgb(204, 226, 214), rgb(214, 214, 240),
                                rgb(250, 236, 200)};
  const int tile = std::max(1, std::min(width, height) / 5);
  for (int y = 0; y < height; y += tile) {
    for (int x = 0; x < width; x += tile) {
      const cv::Rect cell(x, y, std::min(tile, width - x), std::min(tile, height - y));
      // The colour moves one step per column and two per row, so tiles that share an edge always
      // differ.
      image(cell).setTo(pastels[(x / tile + 2 * (y / tile)) % 4]);
      // The largest ring's radius is 2/5 of a tile, less than half, so it stays clear of the
      // neighbouring tiles painted later.
      const cv::Point centre(x + tile / 2, y + tile / 2);
      for (int ring = tile * 2 / 5; ring > 0; ring -= tile / 8) {
        cv::circle(image, centre, ring, rgb(255, 255, 255, 255), 2, cv::LINE_AA);
      }
    }
  }
  return image;
}

// The petal colour needs its own alpha of 255, since it is painted as given; only the background
// copy has alpha set to 0.
cv::Mat drawFlower(int side, int petals, const cv::Scalar& petalColor) {
  cv::Scalar clear = petalColor;
  clear[3] = 0;
  cv::Mat image(side, side, CV_8UC4, clear);
  const cv::Point centre(side / 2, side / 2);
  const cv::Size petal(side / 5, side / 11);
  for (int i = 0; i < petals; ++i) {
    const double angle = 360.0 * i / petals;
    const double radians = angle * std::numbers::pi / 180;
    // For side 360 the petal centres lie 90 pixels out and the half-length is 72, so petals span
    // 18 to 162 pixels from the middle: inside the picture, with their inner ends under the
    // 40-pixel disc drawn last.
    const cv::Point at(centre.x + static_cast<int>(std::cos(radians) * side / 4),
                       centre.y + static_cast<int>(std::sin(radians) * side / 4));
    cv::ellipse(image, at, petal, angle, 0, 360, petalColor, cv::FILLED, cv::LINE_AA);
  }
  cv::circle(image, centre, side / 9, rgb(250, 200, 60), cv::FILLED, cv::LINE_AA);
  return image;
}

}  // namespace samples
