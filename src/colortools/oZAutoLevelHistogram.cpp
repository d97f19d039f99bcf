/*
 * Counts the red, green and blue bytes of a reduced copy of an image and derives from each channel
 * a low and a high level as fractions of 255. The analysis must come before autoLevelHistgram,
 * which works on the stored counts and their total.
 */
#include "colortools/oZAutoLevelHistogram.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"

void oZAutoLevelHistogram::analyzeImage(const std::shared_ptr<KPMetalImage>& image) {
  if (!image || !image->texture()) {
    plat::logError("oZAutoLevelHistogram: no image to analyse; the levels stay as they are");
    return;
  }
  const plat::Size size = image->size();
  const auto s = float(kAnalysisSide / std::max(size.width, size.height));
  // Truncating the short side of a very narrow image could give 0, hence the floor of 1.
  const plat::Size scaled{std::max(1.0, std::trunc(size.width * s)),
                          std::max(1.0, std::trunc(size.height * s))};
  const auto copy = KPMetalImage::createWithSizeAndUsage(scaled, KPMetalImage::kReadWriteRenderUsage);
  // The copy has to be finished before its pixels are read back on the CPU.
  copy->copyImageWaitUntilCompleted(image, true);
  if (const auto pixels = copy->getPixelRepresentation()) analyzePixels(*pixels);
}

void oZAutoLevelHistogram::analyzePixels(const oZImage& pixels) {
  HR_.fill(0);
  HG_.fill(0);
  HB_.fill(0);
  N_ = 0;
  const uint8_t* p = pixels.pixelArray();
  const size_t count = size_t(pixels.width()) * size_t(pixels.height());
  for (size_t i = 0; i < count; ++i, p += 4) {
    HR_[p[0]] += 1;
    HG_[p[1]] += 1;
    HB_[p[2]] += 1;
    N_ += 1;
  }
}

// Each walk adds up counts from its end and stops at the level whose share is strictly nearer the
// target than the next one's. With n = 100, a low target of 0.01 and counts 1, 0, 4 from level 0,
// the shares are 0.01, 0.01 and 0.05: the tie at level 0 walks on and low is 1. If no level
// qualifies, low stays 0 and high 255.
std::pair<int, int> oZAutoLevelHistogram::clipLevels(const Counts& counts, float n, double lowTarget,
                                                     double highTarget, bool doubleDistances) {
  const auto nearer = [doubleDistances](float a, float b, double target) {
    if (doubleDistances) return std::abs(double(a) - target) < std::abs(double(b) - target);
    return std::abs(a - float(target)) < std::abs(b - float(target));
  };
  int low = 0;
  float below = counts[0];
  for (int k = 0; k < 255; ++k) {
    const float next = below + counts[size_t(k + 1)];
    if (nearer(below / n, next / n, lowTarget)) {
      low = k;
      break;
    }
    below = next;
  }
  int high = 255;
  float above = counts[255];
  for (int k = 255; k > 0; --k) {
    const float next = above + counts[size_t(k - 1)];
    if (nearer(above / n, next / n, highTarget)) {
      high = k;
      break;
    }
    above = next;
  }
  return {low, high};
}

std::pair<float, float> oZAutoLevelHistogram::autoLevelHistogram(const Counts& counts, float n) {
  // An empty histogram keeps the full range and avoids dividing by 0.
  if (n <= 0) return {0, 1};
  const auto [low, high] = clipLevels(counts, n, kClip, kClip, true);
  return {float(low) / 255.0f, float(high) / 255.0f};
}

void oZAutoLevelHistogram::autoLevelHistgram() {
  std::tie(minRed_, maxRed_) = autoLevelHistogram(HR_, N_);
  std::tie(minGreen_, maxGreen_) = autoLevelHistogram(HG_, N_);
  std::tie(minBlue_, maxBlue_) = autoLevelHistogram(HB_, N_);
}
