/*
 * Paints glitch overlays and distortion profiles and returns them as encoded pictures with their
 * names and folder. overlay() and profile() each paint one picture and pass it to encode(), and
 * all() collects the whole set. Each picture gets its own dice, seeded from its number, so no
 * picture depends on which others were painted before it.
 */
#include "GlitchTexturePainter.h"

#include "PainterDice.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace effectassets {

namespace {

constexpr std::uint32_t kSeed = 20261216;
constexpr int kJpegQuality = 85;

using Dice = PainterDice;

cv::Mat paintOverlay(int number) {
  Dice dice(kSeed + static_cast<std::uint32_t>(number));
  const int side = GlitchTexturePainter::kOverlaySide;
  cv::Mat picture(side, side, CV_8UC3, cv::Scalar::all(0));
  // Scan lines every few rows.
  const int pitch = dice.integer(2, 5);
  for (int y = 0; y < side; y += pitch)
    cv::line(picture, {0, y}, {side - 1, y}, cv::Scalar::all(dice.integer(20, 60)), 1);
  // Blocks of coloured noise.
  const int blocks = dice.integer(6, 16);
  for (int i = 0; i < blocks; ++i) {
    const cv::Rect box(dice.integer(0, side - 40), dice.integer(0, side - 12), dice.integer(20, side / 2),
                       dice.integer(4, 24));
    // A box can start near the right or bottom edge and reach past it; taking a region outside the
    // picture would throw.
    const cv::Rect clipped = box & cv::Rect(0, 0, side, side);
    // The region is a view, so the noise written to it lands in the picture.
    cv::Mat region = picture(clipped);
    for (int y = 0; y < region.rows; ++y)
      for (int x = 0; x < region.cols; ++x)
        region.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<std::uint8_t>(dice.integer(0, 255)),
                                               static_cast<std::uint8_t>(dice.integer(0, 255)),
                                               static_cast<std::uint8_t>(dice.integer(0, 255)));
  }
  // Tinted streaks across the whole width.
  const int streaks = dice.integer(3, 8);
  // Streaks come last and cover the scan lines and blocks they cross.
  for (int i = 0; i < streaks; ++i) {
    const int y = dice.integer(0, side - 1);
    const cv::Scalar tint(dice.integer(60, 255), dice.integer(60, 255), dice.integer(60, 255));
    cv::rectangle(picture, {0, y}, {side - 1, y + dice.integer(1, 6)}, tint, cv::FILLED);
  }
  return picture;
}

// The trace's column at row y: a mix of a step pattern and a wave, in -1..1.
double traceAt(Dice& dice, int y, int number, std::vector<double>& steps) {
  const double wave = std::sin(y * 2 * std::numbers::pi / (64.0 + 16 * number) + number);
  // Holds a level for a while, then jumps: about one row in fifty starts a new one. The empty
  // check makes the first row add a level, so back() below has an element.
  if (steps.empty() || dice.uniform(0, 1) < 0.02) steps.push_back(dice.uniform(-1, 1));
  return std::clamp(0.6 * steps.back() + 0.4 * wave, -1.0, 1.0);
}

cv::Mat paintProfile(int number) {
  // The offset of 100 keeps the profiles' seeds apart from those of the overlays.
  Dice dice(kSeed + 100 + static_cast<std::uint32_t>(number));
  const int width = GlitchTexturePainter::kProfileWidth;
  cv::Mat picture(GlitchTexturePainter::kProfileHeight, width, CV_8UC3, cv::Scalar::all(255));
  std::vector<double> steps;
  for (int y = 0; y < picture.rows; ++y) {
    // Maps -1 to 1 onto 5 to 95 percent of the width, columns 13 to 242, so the trace keeps clear
    // of both edges.
    const int centre =
        static_cast<int>(std::lround((traceAt(dice, y, number, steps) * 0.45 + 0.5) * (width - 1)));
    for (int x = std::max(0, centre - 1); x <= std::min(width - 1, centre + 1); ++x)
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b(0, 0, 0);
  }
  return picture;
}

// Only JPEG takes the quality setting. The profiles go out as PNG, which is lossless, so the trace
// stays pure black on white.
std::vector<std::uint8_t> encode(const cv::Mat& picture, const char* extension) {
  std::vector<std::uint8_t> bytes;
  if (std::string(extension) == ".jpg")
    cv::imencode(extension, picture, bytes, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality});
  else
    cv::imencode(extension, picture, bytes);
  return bytes;
}

}  // namespace

std::vector<int> GlitchTexturePainter::profileNumbers() {
  // The numbers have gaps, so go through this list instead of counting.
  return {2, 3, 4, 5, 6, 9, 11, 12, 13, 14};
}

LightAsset GlitchTexturePainter::overlay(int number) {
  return {"textureVSH" + std::to_string(number) + ".jpg", kFolder, encode(paintOverlay(number), ".jpg")};
}

LightAsset GlitchTexturePainter::profile(int number) {
  return {"GlitchType" + std::to_string(number) + ".png", kFolder, encode(paintProfile(number), ".png")};
}

std::vector<LightAsset> GlitchTexturePainter::all() {
  std::vector<LightAsset> assets;
  for (int number = 1; number <= 9; ++number) assets.push_back(overlay(number));
  for (const int number : profileNumbers()) assets.push_back(profile(number));
  return assets;
}

}  // namespace effectassets
