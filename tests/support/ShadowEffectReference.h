#pragma once

// The long and radial shadow passes on the CPU, in single precision as the
// shaders of src/shaders/light.glsl compute them: the helper's smear of the
// coverage, the main pass's march over it and the ramp's colour under the
// layer. Images are straight RGBA bytes, row 0 at the top.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace shadowref {

using Bytes = std::array<uint8_t, 4>;
using Vec2 = std::array<float, 2>;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Bytes> pixels;
  const Bytes& at(int x, int y) const { return pixels[size_t(y * width + x)]; }
  float aspect() const { return float(width) / float(height); }
};

// Where a pixel's shadow comes from: a fixed direction (long shadows) or the
// ray through a centre (radial shadows, direction +1 inward, -1 outward).
struct Direction {
  bool radial = false;
  float angle = 0;
  Vec2 center{};
  float direction = 1;
  Vec2 backAt(float u, float v, float aspect) const;
};

struct MainValues {
  float length;
  float opacity;
  int steps;
};

float coverageAt(const Image& image, float u, float v);
Vec2 reach(Vec2 dir, float len, float aspect);
// The strongest coverage over k = first..count; pos is k / count of the
// first covered sample.
float march(const Image& image, float u, float v, Vec2 reach, int first, int count, float& pos);

// The helper pass: (0, 0, 0, coverage) with `len` a fraction of the longer side.
Image helper(const Image& source, const Direction& direction, float len);
// The main pass over `input` with the helper's result, a 256-wide ramp and
// the eraser's alpha per pixel (empty: none).
Image mainPass(const Image& input, const Image& prerendered, const std::vector<Bytes>& ramp,
               const Direction& direction, const MainValues& values, const std::vector<uint8_t>& eraser);

}  // namespace shadowref
