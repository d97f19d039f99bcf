/*
 * Tests points against 22 aperture outlines and turns each outline into two PNG pictures held in
 * memory. inside() is the single definition of the shapes; coverage() samples it across a pixel,
 * and kernel() and icon() map that share to darkness or to opacity. all() returns the pairs in
 * index order, kernel first. No state is kept between calls, so any picture can be made alone.
 */
#include "BokehKernelPainter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace effectassets {

namespace {

constexpr double kPi = std::numbers::pi;
// Supersampling per axis: the kernel's edge pixels are grey where the shape
// crosses them.
constexpr int kSamples = 4;

// Inside the regular polygon of `blades` corners on the unit circle, the
// first corner at angle `turn` from straight up.
bool insidePolygon(double x, double y, int blades, double turn, double radius) {
  // The angle is 0 straight up and grows clockwise, because y points down.
  const double angle = std::atan2(x, -y) - turn;
  const double sector = 2 * kPi / blades;
  // The second fmod brings negative angles into the sector as well. The result is the angle from
  // the middle of the nearest side, within half a sector either way.
  const double local = std::fmod(std::fmod(angle, sector) + sector, sector) - sector / 2;
  const double apothem = radius * std::cos(sector / 2);
  // Compares the distance along the side's normal with the apothem; a square of radius 0.95 has
  // its sides 0.67 from the centre.
  return std::hypot(x, y) * std::cos(local) <= apothem;
}

bool insideStar(double x, double y, int points, double inner) {
  const double angle = std::atan2(x, -y);
  const double sector = 2 * kPi / points;
  // 1 in the direction of a point and 0 midway between two. The limit thus runs from 0.95 down to
  // `inner`, and the square makes the arms slender: with inner 0.4, t = 0.5 gives about 0.54.
  const double t = std::abs(std::fmod(std::fmod(angle, sector) + sector, sector) / sector - 0.5) * 2;
  return std::hypot(x, y) <= inner + (0.95 - inner) * t * t;
}

bool insideHeart(double x, double y) {
  // The classic implicit heart, point down, scaled into the square.
  const double u = x * 1.25, v = -(y * 1.25 + 0.15);
  // Negative inside the curve; v was negated above so that the lobes are at the top.
  const double a = u * u + v * v - 1;
  return a * a * a - u * u * v * v * v <= 0;
}

std::vector<std::uint8_t> encodePng(const cv::Mat& picture) {
  std::vector<std::uint8_t> bytes;
  cv::imencode(".png", picture, bytes);
  return bytes;
}

// The share of the pixel (x, y) of a side x side square inside shape `index`.
double coverage(int index, int side, int x, int y) {
  int hits = 0;
  for (int sy = 0; sy < kSamples; ++sy)
    for (int sx = 0; sx < kSamples; ++sx) {
      // Samples sit at the centres of a 4 x 4 grid within the pixel, mapped to -1 to 1 across the
      // square.
      const double px = (x + (sx + 0.5) / kSamples) / side * 2 - 1;
      const double py = (y + (sy + 0.5) / kSamples) / side * 2 - 1;
      hits += BokehKernelPainter::inside(index, px, py);
    }
  return double(hits) / (kSamples * kSamples);
}

}  // namespace

// Index 21 is served by the default branch, as is any index outside the range. The order of the
// cases decides the file numbers.
bool BokehKernelPainter::inside(int index, double x, double y) {
  const double r = std::hypot(x, y);
  switch (index) {
    case 0:
      return r <= 0.95;
    case 1:
      return insidePolygon(x, y, 3, 0, 0.95);
    case 2:
      return insidePolygon(x, y, 4, 0, 0.95);
    case 3:
      // An eighth of a turn stands the square on a side; without it, it stands on a corner.
      return insidePolygon(x, y, 4, kPi / 4, 0.95);
    case 4:
      return insidePolygon(x, y, 5, 0, 0.95);
    case 5:
      return insidePolygon(x, y, 6, 0, 0.95);
    case 6:
      return insidePolygon(x, y, 6, kPi / 6, 0.95);
    case 7:
      return insidePolygon(x, y, 7, 0, 0.95);
    case 8:
      return insidePolygon(x, y, 8, kPi / 8, 0.95);
    case 9:
      return insideStar(x, y, 5, 0.4);
    case 10:
      return insideStar(x, y, 6, 0.5);
    case 11:
      return insideStar(x, y, 4, 0.3);
    case 12:
      return r <= 0.95 && r >= 0.6;
    case 13:
      return insideHeart(x, y);
    case 14:
      return r <= 0.95 && std::hypot(x - 0.35, y - 0.2) > 0.7;
    case 15:
      // A teardrop, point up.
      return r <= 0.6 || (y < 0 && std::abs(x) <= 0.6 * (1 + y / 0.95) && y >= -0.95);
    case 16:
      return (std::abs(x) <= 0.3 && std::abs(y) <= 0.95) || (std::abs(y) <= 0.3 && std::abs(x) <= 0.95);
    case 17:
      return insidePolygon(x, y, 3, kPi, 0.95);
    case 18:
      return std::abs(x) / 0.95 + std::abs(y) / 0.6 <= 1;
    case 19:
      // An ellipse leaning to the right.
      return std::pow((x * 0.8 + y * 0.6) / 0.95, 2) + std::pow((-x * 0.6 + y * 0.8) / 0.5, 2) <= 1;
    case 20:
      // Removes the upper right quarter except for a hub of radius 0.3.
      return r <= 0.95 && !(x > 0 && y < 0 && r > 0.3);
    default:
      // A half disc, flat side down.
      return r <= 0.95 && y <= 0.25;
  }
}

LightAsset BokehKernelPainter::kernel(int index) {
  cv::Mat picture(kKernelSide, kKernelSide, CV_8UC3);
  for (int y = 0; y < kKernelSide; ++y)
    for (int x = 0; x < kKernelSide; ++x) {
      // Full coverage gives 0 and none gives 255. A half covered pixel rounds from 127.5 to 128,
      // so it still counts as aperture under the limit of 128.
      const auto grey =
          static_cast<std::uint8_t>(std::lround(255 * (1 - coverage(index, kKernelSide, x, y))));
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b(grey, grey, grey);
    }
  return {"bokeh" + std::to_string(index + 1) + ".png", "bokeh", encodePng(picture)};
}

LightAsset BokehKernelPainter::icon(int index) {
  cv::Mat picture(kIconSide, kIconSide, CV_8UC4);
  // Leaves 8 clear pixels on each side, so the shape is sampled on a square of 48.
  const int margin = kIconSide / 8;
  const int inner = kIconSide - 2 * margin;
  for (int y = 0; y < kIconSide; ++y)
    for (int x = 0; x < kIconSide; ++x) {
      const bool within = x >= margin && y >= margin && x < margin + inner && y < margin + inner;
      const double share = within ? coverage(index, inner, x - margin, y - margin) : 0;
      picture.at<cv::Vec4b>(y, x) =
          cv::Vec4b(255, 255, 255, static_cast<std::uint8_t>(std::lround(255 * share)));
    }
  return {"bokehIcon" + std::to_string(index + 1) + ".png", "bokeh", encodePng(picture)};
}

std::vector<LightAsset> BokehKernelPainter::all() {
  std::vector<LightAsset> assets;
  for (int i = 0; i < kCount; ++i) {
    assets.push_back(kernel(i));
    assets.push_back(icon(i));
  }
  return assets;
}

}  // namespace effectassets
