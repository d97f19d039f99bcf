/*
 * Predicts blur results for single pixels from a sharp pixel and already blurred versions of it.
 * mapWeights turns a blur amount into byte weights, pyramidMix applies them to four levels, and
 * vignette and focus build on that mix; subjectBlurCompose takes a finished blur instead. These
 * three end by mixing the sharp pixel back in by `keep`, where 1 restores it fully.
 */
#include "support/BlurReference.h"

#include <algorithm>
#include <cmath>

namespace blurref {

namespace {
uint8_t toByte(float v) {
  return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
}  // namespace

// Pixel k of the blur map: segment k / 64 fades its level in, the one
// before out.
std::array<uint8_t, 4> mapWeights(int k) {
  // For k = 100 the segment is 1 and i is 36, so level 1 gets 36 * 255 / 63 = 145 and level 0 gets
  // 27 * 255 / 63 = 109. The integer division truncates.
  const int segment = k / 64, i = k % 64;
  std::array<uint8_t, 4> w{};
  w[size_t(segment)] = uint8_t(i * 255 / 63);
  if (segment > 0) w[size_t(segment - 1)] = uint8_t((63 - i) * 255 / 63);
  return w;
}

std::array<float, 4> pyramidMix(const Bytes& sharp, const std::array<Bytes, 4>& levels, float amount) {
  // Rounds to the nearest map pixel: 0.5 gives 128, the start of segment 2, where level 1 still
  // has the full weight.
  const int k = std::clamp(int(std::floor(std::clamp(amount, 0.0f, 1.0f) * 255 + 0.5f)), 0, 255);
  const auto bytes = mapWeights(k);
  std::array<float, 4> w{};
  float sum = 0;
  for (size_t i = 0; i < 4; ++i) sum += w[i] = float(bytes[i]) / 255;
  // In the first segment only level 0 has weight, so the rest belongs to the sharp pixel. Later
  // the two weights add up to 254 or 255, leaving sharp at most about 1/255.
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
  // The mask scales the shift as well as the blur. Brightness -0.5 at mask 1 takes 0.8 halfway to
  // black, 0.4.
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
  // Texel centres lie at half pixels: u = 0.5 in a width of 4 gives x = 1.5, an even mix of
  // columns 1 and 2.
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
    // Foreground blur takes the blurred alpha too. Background blur lays the sharp pixel over the
    // blur by its own alpha and comes out opaque.
    if (isForeground)
      effect = blurred[c];
    else
      effect = c == 3 ? 1.0f : blurred[c] + (s - blurred[c]) * sharpAlpha;
    out[c] = toByte(effect + (s - effect) * keep);
  }
  return out;
}

Bytes focus(const Bytes& sharp, const std::array<Bytes, 4>& levels, float amount, bool isForeground,
            float keep) {
  const auto mixed = pyramidMix(sharp, levels, amount);
  const float sharpAlpha = float(sharp[3]) / 255;
  Bytes out{};
  for (size_t c = 0; c < 4; ++c) {
    const float s = float(sharp[c]) / 255;
    float effect;
    // Unlike subjectBlurCompose, the foreground case keeps the sharp pixel's alpha, since only
    // colour is blurred here.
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
