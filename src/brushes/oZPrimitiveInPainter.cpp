/*
 * Fills holes in an RGBA image in place, with the alpha channel deciding which pixels count as
 * known. Two of the fills leave the image opaque, so the hole information is gone afterwards. The
 * row-wise fill keeps alpha, so another fill can still run over the same holes after it. A
 * non-empty image is marked dirty at the end, since the pixels are written straight into its CPU
 * array.
 */
#include "brushes/oZPrimitiveInPainter.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cstring>
#include <vector>

#include "brushes/KPHoleMaps.h"
#include "core/oZImage.h"

namespace {

constexpr uint8_t kRowKnownAlpha = 128;
constexpr double kTeleaRadius = 3.0;

// The colour of the run's pixel x blended between the bounds a and b:
// t = (x - a) / (run length), so the last pixel of the run is exactly b's.
void blendRun(uint8_t* row, const KPHoleMaps::Run& run) {
  // With bounds at 2 and 6 the length is 3, and pixels 3, 4 and 5 get t = 1/3, 2/3 and 1.
  const uint8_t* left = row + size_t(run.left) * 4;
  const uint8_t* right = row + size_t(run.right) * 4;
  const float length = float(run.right - run.left - 1);
  for (int x = run.start; x <= run.end; ++x) {
    const float t = float(x - run.left) / length;
    uint8_t* pixel = row + size_t(x) * 4;
    // The cast truncates: 10 blended towards 21 at t = 1/3 is 13.67 and is stored as 13.
    for (int c = 0; c < 3; ++c) pixel[c] = uint8_t((1.0f - t) * float(left[c]) + t * float(right[c]));
  }
}

void copyColourOver(uint8_t* row, const KPHoleMaps::Run& run, int from) {
  for (int x = run.start; x <= run.end; ++x) std::memcpy(row + size_t(x) * 4, row + size_t(from) * 4, 3);
}

}  // namespace

void oZPrimitiveInPainter::inpaintMaskedHole(oZImage& image) const {
  if (image.isEmpty()) return;
  const int width = image.width();
  const int height = image.height();
  uint8_t* pixels = image.pixelArray();
  cv::Mat holes(height, width, CV_8UC1);
  // Only alpha 0 is a hole here; a pixel of alpha 1 is already known.
  for (int i = 0; i < width * height; ++i) holes.data[i] = pixels[size_t(i) * 4 + 3] == 0 ? 255 : 0;
  const cv::Mat rgba(height, width, CV_8UC4, pixels);
  cv::Mat rgb;
  cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
  cv::Mat filled;
  cv::inpaint(rgb, holes, filled, kTeleaRadius, cv::INPAINT_TELEA);
  for (int i = 0; i < width * height; ++i) {
    std::memcpy(pixels + size_t(i) * 4, filled.data + size_t(i) * 3, 3);
    pixels[size_t(i) * 4 + 3] = 255;
  }
  image.setAlpha(255);
  image.forceDirty();
}

bool oZPrimitiveInPainter::inpaintHorizontalMaskedHole(oZImage& image) const {
  bool everyRowKnown = true;
  for (int y = 0; y < image.height(); ++y) {
    uint8_t* row = image.pixelArray() + size_t(y) * size_t(image.width()) * 4;
    for (const auto& run : KPHoleMaps::holeRunsOfRow(row, image.width(), kRowKnownAlpha)) {
      // A negative bound means the run reaches that edge of the row.
      if (run.left < 0 && run.right < 0) {
        everyRowKnown = false;
      } else if (run.left < 0) {
        copyColourOver(row, run, run.right);
      } else if (run.right < 0) {
        copyColourOver(row, run, run.left);
      } else {
        blendRun(row, run);
      }
    }
  }
  image.forceDirty();
  return everyRowKnown;
}

void oZPrimitiveInPainter::inpaintUnmaskedHole(oZImage& image) const {
  if (image.isEmpty()) return;
  const size_t count = size_t(image.width()) * size_t(image.height());
  uint8_t* pixels = image.pixelArray();
  std::vector<uint8_t> mask(count);
  for (size_t i = 0; i < count; ++i) mask[i] = pixels[i * 4 + 3] != 0 ? 255 : 0;
  const auto nearest = KPHoleMaps::nearestZeroIndices(mask.data(), image.width(), image.height());
  for (size_t i = 0; i < count; ++i) {
    // When a pixel of alpha 0 exists, the sources are pixels this loop does not write, so no
    // copied colour is itself a copy.
    if (mask[i] != 0) std::memcpy(pixels + i * 4, pixels + size_t(nearest[i]) * 4, 3);
  }
  image.setAlpha(255);
  image.forceDirty();
}
