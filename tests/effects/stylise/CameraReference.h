#pragma once

// The camera pass on the CPU: each target pixel's camera coordinate from the
// four fitted corners (the quad's two triangles make one affine map), read
// from a BGRA frame with bilinear filtering and clamped edges; the colour
// as RGB, the alpha given.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/stylise/KPCameraFitting.h"
#include "platform/media/CameraTypes.h"

namespace camref {

using Rgba = std::array<uint8_t, 4>;

inline std::array<float, 3> sample(const plat::media::CameraFrame& frame, float u, float v) {
  const float fx = u * float(frame.width) - 0.5f, fy = v * float(frame.height) - 0.5f;
  const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  const float ax = fx - float(x0), ay = fy - float(y0);
  std::array<float, 3> rgb{};
  for (int c = 0; c < 3; ++c) {
    const auto at = [&](int x, int y) {
      const uint8_t* p = frame.pixel(std::clamp(x, 0, frame.width - 1), std::clamp(y, 0, frame.height - 1));
      return float(p[2 - c]);
    };
    rgb[size_t(c)] = (at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
                     (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay;
  }
  return rgb;
}

// The picture the pass draws onto a width × height target.
inline std::vector<Rgba> draw(const plat::media::CameraFrame& frame,
                              const KPCameraFitting::Coordinates& corners, int width, int height,
                              uint8_t alpha = 255) {
  std::vector<Rgba> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float fx = (float(x) + 0.5f) / float(width), fy = (float(y) + 0.5f) / float(height);
      const float u = corners[0] + (corners[2] - corners[0]) * fx + (corners[4] - corners[0]) * fy;
      const float v = corners[1] + (corners[3] - corners[1]) * fx + (corners[5] - corners[1]) * fy;
      const auto rgb = sample(frame, u, v);
      out.push_back(
          {uint8_t(std::lround(rgb[0])), uint8_t(std::lround(rgb[1])), uint8_t(std::lround(rgb[2])), alpha});
    }
  return out;
}

// Channels further apart than `tolerance`.
inline int differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int tolerance = 2) {
  if (a.size() != b.size()) return -1;
  int off = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t c = 0; c < 4; ++c) off += std::abs(int(a[i][c]) - int(b[i][c])) > tolerance;
  return off;
}

}  // namespace camref
