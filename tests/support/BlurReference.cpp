#include "support/BlurReference.h"

#include <algorithm>
#include <cmath>

#include "effects/blur/FocusShapeBlock.h"
#include "effects/blur/MotionBlurBlocks.h"

namespace blurref {

namespace {
uint8_t toByte(float v) {
  return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
}  // namespace

// Pixel k of the blur map: segment k / 64 fades its level in, the one
// before out.
std::array<uint8_t, 4> mapWeights(int k) {
  const int segment = k / 64, i = k % 64;
  std::array<uint8_t, 4> w{};
  w[size_t(segment)] = uint8_t(i * 255 / 63);
  if (segment > 0) w[size_t(segment - 1)] = uint8_t((63 - i) * 255 / 63);
  return w;
}

std::array<float, 4> pyramidMix(const Bytes& sharp, const std::array<Bytes, 4>& levels, float amount) {
  const int k = std::clamp(int(std::floor(std::clamp(amount, 0.0f, 1.0f) * 255 + 0.5f)), 0, 255);
  const auto bytes = mapWeights(k);
  std::array<float, 4> w{};
  float sum = 0;
  for (size_t i = 0; i < 4; ++i) sum += w[i] = float(bytes[i]) / 255;
  const float sharpWeight = std::max(0.0f, 1 - sum);
  std::array<float, 4> out{};
  for (size_t c = 0; c < 4; ++c) {
    out[c] = float(sharp[c]) / 255 * sharpWeight;
    for (size_t i = 0; i < 4; ++i) out[c] += float(levels[i][c]) / 255 * w[i];
  }
  return out;
}

Bytes vignette(const Bytes& sharp, const std::array<Bytes, 4>& levels, float mask, float brightness,
               float keep) {
  const auto blurred = pyramidMix(sharp, levels, mask);
  const float towards = brightness < 0 ? 0.0f : 1.0f;
  const float t = std::abs(brightness) * mask;
  Bytes out{};
  for (size_t c = 0; c < 3; ++c) {
    const float effect = std::clamp(blurred[c] + (towards - blurred[c]) * t, 0.0f, 1.0f);
    const float s = float(sharp[c]) / 255;
    out[c] = toByte(effect + (s - effect) * keep);
  }
  out[3] = sharp[3];
  return out;
}

float redAt(const std::vector<Bytes>& image, int w, int h, float u, float v) {
  return rgbaAt(image, w, h, u, v)[0];
}

std::array<float, 4> rgbaAt(const std::vector<Bytes>& image, int w, int h, float u, float v) {
  const float x = u * float(w) - 0.5f, y = v * float(h) - 0.5f;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - float(x0), fy = y - float(y0);
  std::array<float, 4> out{};
  for (size_t c = 0; c < 4; ++c) {
    const auto at = [&](int px, int py) {
      return float(image[size_t(std::clamp(py, 0, h - 1) * w + std::clamp(px, 0, w - 1))][c]) / 255;
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    out[c] = top + (bottom - top) * fy;
  }
  return out;
}

Bytes subjectBlurCompose(const Bytes& sharp, const std::array<float, 4>& blurred, bool isForeground,
                         float keep) {
  Bytes out{};
  const float sharpAlpha = float(sharp[3]) / 255;
  for (size_t c = 0; c < 4; ++c) {
    const float s = float(sharp[c]) / 255;
    float effect;
    if (isForeground)
      effect = blurred[c];
    else
      effect = c == 3 ? 1.0f : blurred[c] + (s - blurred[c]) * sharpAlpha;
    out[c] = toByte(effect + (s - effect) * keep);
  }
  return out;
}

Bytes motionLinear(const Bytes& sharp, const Sampled& prepared, float u, float v,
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

Bytes motionRadial(const Bytes& sharp, const Sampled& prepared, float u, float v,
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

namespace {
float focusRamp(float d, float inner, float outer) {
  if (d <= inner) return 0;
  if (d >= outer) return 1;
  return (d - inner) / (outer - inner);
}
}  // namespace

float focusAmount(int shape, const FocusShapeFSBuffer& block, float u, float v) {
  const float dx = (u - 0.5f) * block.aspect + 0.5f - block.centreX, dy = v - block.centreY;
  const float c = std::cos(block.angle), s = std::sin(block.angle);
  const float qx = c * dx - s * dy, qy = s * dx + c * dy;
  if (shape == 0) return -qy <= 0 ? 0.0f : std::min(-qy * block.invInnerRadius, 1.0f);
  if (shape == 1) return focusRamp(std::abs(qy), block.innerRadius, block.outerRadius);
  const float radial = focusRamp(std::hypot(qx, qy), block.innerRadius, block.outerRadius);
  return shape == 2 ? radial : 1 - radial;
}

Bytes focus(const Bytes& sharp, const std::array<Bytes, 4>& levels, float amount, bool isForeground,
            float keep) {
  const auto mixed = pyramidMix(sharp, levels, amount);
  const float sharpAlpha = float(sharp[3]) / 255;
  Bytes out{};
  for (size_t c = 0; c < 4; ++c) {
    const float s = float(sharp[c]) / 255;
    float effect;
    if (c == 3)
      effect = isForeground ? sharpAlpha : 1.0f;
    else
      effect = isForeground ? mixed[c] : mixed[c] + (s - mixed[c]) * sharpAlpha;
    out[c] = toByte(effect + (s - effect) * keep);
  }
  return out;
}

bool isKept(const Bytes& pixel, bool isForeground) {
  return isForeground ? pixel[3] == 255 : pixel[3] == 0;
}

}  // namespace blurref
