#pragma once

// What the shadow effects' tests share: the 48 x 32 soft disc they cast
// shadows from, a gradient painted as the 256-wide ramp, and the count of
// pixels apart by more than two levels.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/oZImage.h"
#include "support/ShadowEffectReference.h"
#include "support/WrittenSession.h"
#include "uikit/KPGradient.h"

namespace shadowtest {

constexpr int kW = 48;
constexpr int kH = 32;
constexpr float kPi = 3.14159265358979f;

// A disc of radius 8 about (16, 16) with a soft 4-pixel rim; transparent around.
inline testsupport::Rgba softDisc(int x, int y) {
  const float d = std::hypot(float(x) + 0.5f - 16, float(y) + 0.5f - 16);
  return {40, 160, 220, uint8_t(std::lround(std::clamp((10 - d) / 4, 0.0f, 1.0f) * 255))};
}

inline shadowref::Image imageOf(const std::vector<testsupport::Rgba>& pixels) {
  return {kW, kH, {pixels.begin(), pixels.end()}};
}

inline std::vector<shadowref::Bytes> rampOf(const KPGradient& gradient) {
  oZImage ramp(256, 1);
  gradient.createGradientImageWithImage(ramp);
  std::vector<shadowref::Bytes> row(256);
  for (int x = 0; x < 256; ++x) std::copy_n(ramp.getPixelY(x, 0), 4, row[size_t(x)].begin());
  return row;
}

inline int pixelsApart(const std::vector<shadowref::Bytes>& a, const std::vector<shadowref::Bytes>& b) {
  int apart = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t c = 0; c < 4; ++c)
      if (std::abs(int(a[i][c]) - int(b[i][c])) > 2) {
        ++apart;
        break;
      }
  return apart;
}

}  // namespace shadowtest
