#pragma once

// The motion, zoom and focus shape laws over their passes' blocks, in
// floats on straight colours, for checking what src/shaders/blur.glsl draws.

#include <algorithm>
#include <cmath>

#include "effects/blur/FocusShapeBlock.h"
#include "effects/blur/MotionBlurBlocks.h"
#include "support/BlurReference.h"

namespace blurref {

// The motion blur of the pixel at (u, v): 25 equal taps of the prepared
// copy at -12..12 steps; the zoom blur likewise over its streak or arc.
inline Bytes motionLinear(const Bytes& sharp, const Sampled& prepared, float u, float v,
                          const MotionLinearFSBuffer& block, float keep) {
  constexpr int kHalfTaps = 12;
  std::array<float, 4> sum{};
  for (int k = -kHalfTaps; k <= kHalfTaps; ++k) {
    const auto tap = rgbaAt(prepared.pixels, prepared.w, prepared.h, u + block.step[0] * float(k),
                            v + block.step[1] * float(k));
    for (size_t c = 0; c < 4; ++c) sum[c] += tap[c];
  }
  for (float& c : sum) c /= float(2 * kHalfTaps + 1);
  return subjectBlurCompose(sharp, sum, block.isForeground > 0.5f, keep);
}

inline Bytes motionRadial(const Bytes& sharp, const Sampled& prepared, float u, float v,
                          const MotionRadialFSBuffer& block, float keep) {
  const float cx = block.centre[0], cy = block.centre[1];
  // Offsets in layer widths.
  const float dx = u - cx, dy = (v - cy) * block.invAspect;
  const float r = std::hypot(dx, dy);
  const float reach = r > block.sampleDist ? (r - block.sampleDist) / r : 0.0f;
  std::array<float, 4> sum{};
  const auto add = [&](float su, float sv) {
    const auto tap = rgbaAt(prepared.pixels, prepared.w, prepared.h, su, sv);
    for (size_t c = 0; c < 4; ++c) sum[c] += tap[c];
  };
  if (block.isSpin != 0) {
    for (int i = 0; i < MotionRadialFSBuffer::kAngles; ++i) {
      const float a = std::atan2(block.spinSin[i], block.spinCos[i]) * reach;
      const float tx = dx * std::cos(a) - dy * std::sin(a), ty = dx * std::sin(a) + dy * std::cos(a);
      add(cx + tx, cy + ty * block.aspect);
    }
    add(u, v);
  } else {
    for (int i = 0; i <= 80; ++i) {
      const float t = block.zoomScale * reach * float(i) * block.sampleStep;
      add(u - dx * t, v - dy * block.aspect * t);
    }
  }
  for (float& c : sum) c *= block.sampleWeight;
  return subjectBlurCompose(sharp, sum, block.isForeground > 0.5f, keep);
}

// The focus shape's blur amount (0..1) at layer coordinate (u, v) for shape
// type `shape` (0 linear, 1 bilinear, 2 radial, 3 inverse radial).
inline float focusRamp(float d, float inner, float outer) {
  if (d <= inner) return 0;
  if (d >= outer) return 1;
  return (d - inner) / (outer - inner);
}

inline float focusAmount(int shape, const FocusShapeFSBuffer& block, float u, float v) {
  const float dx = (u - 0.5f) * block.aspect + 0.5f - block.centreX, dy = v - block.centreY;
  const float c = std::cos(block.angle), s = std::sin(block.angle);
  const float qx = c * dx - s * dy, qy = s * dx + c * dy;
  if (shape == 0) return -qy <= 0 ? 0.0f : std::min(-qy * block.invInnerRadius, 1.0f);
  if (shape == 1) return focusRamp(std::abs(qy), block.innerRadius, block.outerRadius);
  const float radial = focusRamp(std::hypot(qx, qy), block.innerRadius, block.outerRadius);
  return shape == 2 ? radial : 1 - radial;
}

}  // namespace blurref
