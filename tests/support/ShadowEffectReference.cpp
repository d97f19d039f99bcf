/*
 * Computes a directional or radial shadow on the CPU by walking from each pixel and looking for
 * coverage along the way. backAt gives the walk's direction, reach scales it to image coordinates,
 * and march samples along it. helper stores the strongest alpha found as an image of its own, and
 * mainPass walks over a prerendered image, colours the shadow by where the walk first met
 * coverage, and puts it beneath the input.
 */
#include "support/ShadowEffectReference.h"

#include <algorithm>
#include <cmath>

namespace shadowref {

namespace {

float channel(uint8_t b) {
  return float(b) / 255.0f;
}

uint8_t toByte(float v) {
  return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

float centre(int i, int n) {
  return (float(i) + 0.5f) / float(n);
}

}  // namespace

Vec2 Direction::backAt(float u, float v, float aspect) const {
  if (!radial) return {std::cos(angle), std::sin(angle)};
  // Offsets are scaled so that both axes use the longer side as their unit; without this the
  // radial directions would be skewed on images that aren't square.
  const Vec2 scale = aspect >= 1 ? Vec2{1, 1 / aspect} : Vec2{aspect, 1};
  const Vec2 d{(center[0] - u) * scale[0], (center[1] - v) * scale[1]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  // At the centre itself no direction exists, and a zero vector makes march sample the same spot
  // at every step.
  if (len < 1e-6f) return {0, 0};
  return {-direction * d[0] / len, -direction * d[1] / len};
}

float coverageAt(const Image& image, float u, float v) {
  const int x = int(std::floor(u * float(image.width)));
  const int y = int(std::floor(v * float(image.height)));
  // Samples outside the image count as empty, so the edge pixels aren't smeared outwards.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
  return channel(image.at(x, y)[3]);
}

// Treats len as a fraction of the longer side. With aspect 2 on 200 by 100 pixels, len 0.1 spans
// 0.1 in u or 0.2 in v, which is 20 pixels either way.
Vec2 reach(Vec2 dir, float len, float aspect) {
  const Vec2 perSide = aspect >= 1 ? Vec2{1, aspect} : Vec2{1 / aspect, 1};
  return {dir[0] * len * perSide[0], dir[1] * len * perSide[1]};
}

float march(const Image& image, float u, float v, Vec2 r, int first, int count, float& pos) {
  float best = 0;
  pos = 0;
  for (int k = first; k <= count; ++k) {
    const float t = float(k) / float(count);
    const float a = coverageAt(image, u + r[0] * t, v + r[1] * t);
    // best is still 0 only until the first covered sample, so pos keeps the nearest hit even when
    // a later one is stronger. It stays 0 when nothing is hit.
    if (a > 0 && best == 0) pos = t;
    best = std::max(best, a);
  }
  return best;
}

Image helper(const Image& source, const Direction& direction, float len) {
  Image out{source.width, source.height, std::vector<Bytes>(source.pixels.size())};
  // Takes about one step per pixel of the longer side: len 0.25 on a width of 200 makes 50 steps.
  // At least one is needed, as march divides by the count.
  const int count = std::max(1, int(std::ceil(len * float(std::max(source.width, source.height)))));
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      const float u = centre(x, source.width), v = centre(y, source.height);
      const Vec2 r = reach(direction.backAt(u, v, source.aspect()), len, source.aspect());
      float pos = 0;
      out.pixels[size_t(y * source.width + x)] = {0, 0, 0, toByte(march(source, u, v, r, 0, count, pos))};
    }
  return out;
}

Image mainPass(const Image& input, const Image& prerendered, const std::vector<Bytes>& ramp,
               const Direction& direction, const MainValues& values, const std::vector<uint8_t>& eraser) {
  Image out{input.width, input.height, std::vector<Bytes>(input.pixels.size())};
  for (int y = 0; y < input.height; ++y)
    for (int x = 0; x < input.width; ++x) {
      const size_t i = size_t(y * input.width + x);
      const float u = centre(x, input.width), v = centre(y, input.height);
      const Vec2 r = reach(direction.backAt(u, v, prerendered.aspect()), values.length, prerendered.aspect());
      float pos = 0;
      // Starts at step 1, unlike helper, so the first sample already lies a step away from the
      // pixel.
      const float cover = march(prerendered, u, v, r, 1, std::max(values.steps, 1), pos);
      // The ramp needs 256 entries; pos 1 would index 256, hence the cap at 255.
      const Bytes& colour = ramp[size_t(std::min(int(pos * 256.0f), 255))];
      const Bytes& p = input.pixels[i];
      const float pa = channel(p[3]);
      const float sa = cover * channel(colour[3]) * values.opacity;
      // The shadow only fills what the input leaves open: with pa 1 it adds nothing, and with pa
      // 0.5 and sa 0.5 alpha becomes 0.75.
      const float alpha = pa + sa * (1 - pa);
      // An empty eraser means nothing is erased; otherwise it needs one byte per input pixel,
      // where 255 brings back the input's alpha and colour.
      const float e = eraser.empty() ? 0.0f : channel(eraser[i]);
      Bytes result{};
      for (size_t c = 0; c < 3; ++c) {
        const float shadowed =
            alpha > 0 ? (channel(p[c]) * pa + channel(colour[c]) * sa * (1 - pa)) / alpha : 0.0f;
        result[c] = toByte(shadowed + (channel(p[c]) - shadowed) * e);
      }
      result[3] = toByte(alpha + (pa - alpha) * e);
      out.pixels[i] = result;
    }
  return out;
}

}  // namespace shadowref
