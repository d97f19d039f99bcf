#pragma once

// The distortions' laws on the CPU, in floats on straight colours, for
// checking what the distortion functions of src/shaders/blur.glsl draw: each
// law names, for an output pixel's centre (pixels), where the input is read.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace distortref {

using Bytes = std::array<uint8_t, 4>;
using Colour = std::array<float, 4>;

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<Bytes> bytes;
};

struct Point {
  float x = 0;
  float y = 0;
};

// Bilinear over the four texels around `at` (pixels, texel centres at +0.5),
// edges clamped; `wrapX` repeats across the left and right edges.
Colour bilinearAt(const Pixels& image, Point at, bool wrapX = false);

// Where each circle distortion reads for the output pixel `p`.
Point swirlFrom(Point p, float amount, Point centre, float invRadius);
Point bumpFrom(Point p, float amount, Point centre, float invRadius);
Point pinchFrom(Point p, float amount, Point centre, float invRadius);
Point rippleFrom(Point p, float period, float amplitude, Point aspectScale, Point centre);
Point glassFrom(Point p, float frequency, float amplitude, int glassType, const Pixels& noise);

// The whole image displaced by `from`, kept where `keep` (0..1, per pixel
// index) says, as the distortion passes write it.
// No eraser selection: the effect everywhere.
float noEraser(int x, int y);
std::vector<Bytes> displaced(const Pixels& input, const std::function<Point(Point)>& from,
                             const std::function<float(int x, int y)>& keep);

struct Polar {
  float zoom, gravity, rotation, fadeFactor, sizeFactor, twist;
};
std::vector<Bytes> polar(const Pixels& input, const Polar& block);

// Channels of `a` and `b` further apart than `tolerance` steps (-1 when the
// sizes differ).
int offBy(const std::vector<Bytes>& a, const std::vector<Bytes>& b, int tolerance);

}  // namespace distortref
