#pragma once

// A plain CPU replay of mask step files into an 8-bit alpha: the reference
// the GPU commit, undo, redo and reload are checked against. A snapshot is
// stretched over its rectangle with bilinear sampling at pixel centres.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/oZImage8Bit.h"
#include "masks/oZMaskAction.h"

namespace masktest {

inline double sampleBilinear(const oZImage8Bit& snapshot, double u, double v) {
  const double x = std::clamp(u * snapshot.width() - 0.5, 0.0, snapshot.width() - 1.0);
  const double y = std::clamp(v * snapshot.height() - 0.5, 0.0, snapshot.height() - 1.0);
  const int x0 = int(x), y0 = int(y);
  const int x1 = std::min(x0 + 1, snapshot.width() - 1), y1 = std::min(y0 + 1, snapshot.height() - 1);
  const double fx = x - x0, fy = y - y0;
  const double top = snapshot.getPixelY(x0, y0) * (1 - fx) + snapshot.getPixelY(x1, y0) * fx;
  const double bottom = snapshot.getPixelY(x0, y1) * (1 - fx) + snapshot.getPixelY(x1, y1) * fx;
  return (top * (1 - fy) + bottom * fy) / 255.0;
}

inline void applyStep(const oZMaskAction& step, std::vector<uint8_t>& alpha, int width, int height) {
  if (step.maskType() == oZMaskActionClear) {
    std::fill(alpha.begin(), alpha.end(), 255);
    return;
  }
  if (step.maskType() == oZMaskActionInvert) {
    for (auto& a : alpha) a = uint8_t(255 - a);
    return;
  }
  const plat::Rect r = step.boundingRect();
  for (int y = 0; y < height; ++y) {
    const double v = ((y + 0.5) / height - r.origin.y) / r.size.height;
    if (v < 0 || v >= 1) continue;
    for (int x = 0; x < width; ++x) {
      const double u = ((x + 0.5) / width - r.origin.x) / r.size.width;
      if (u < 0 || u >= 1) continue;
      const double m = sampleBilinear(*step.mask(), u, v);
      uint8_t& out = alpha[size_t(y) * size_t(width) + size_t(x)];
      const double a = out / 255.0;
      double result = m;
      if (step.maskType() == oZMaskActionMerge) result = step.isNegative() ? std::min(1.0, a + 1 - m) : a * m;
      out = uint8_t(std::lround(result * 255));
    }
  }
}

// Replays the files numbered first..last of a folder onto `start`.
inline std::vector<uint8_t> replaySteps(std::vector<uint8_t> start, int width, int height,
                                        const std::filesystem::path& folder, int first, int last) {
  for (int number = first; number <= last; ++number) {
    const auto step = oZMaskAction::deserializeFromPath(folder / ("mask" + std::to_string(number) + ".mask"));
    if (!step) break;
    applyStep(*step, start, width, height);
  }
  return start;
}

}  // namespace masktest
