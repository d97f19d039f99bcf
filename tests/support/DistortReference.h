#pragma once

// The distortions' laws on the CPU, in floats on straight colours, for
// checking what the distortion functions of src/shaders/blur.glsl draw: each
// law names, for an output pixel's centre (pixels), where the input is read.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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

// What a pass draws on a target (of the input's size unless given) when its
// output pixel (x, y) reads the input at `from(x, y)` (pixels, texel centres at +0.5),
// bilinearly, or is left clear where `from` gives nothing; `inside` marks
// the pixels whose four neighbours are drawn alike, the ones a check can
// trust (beside the border of the drawn region the rasteriser decides).
struct Drawn {
  std::vector<Bytes> bytes;
  std::vector<bool> inside;
};
using Source = std::function<std::optional<Point>(int x, int y)>;
Drawn drawnThrough(const Pixels& input, const Source& from, int width = 0, int height = 0);
// Channels of `got` further than `tolerance` steps from `drawn` at its
// inside pixels (-1 when the sizes differ); `compared` receives how many
// pixels were compared.
int offInside(const std::vector<Bytes>& got, const Drawn& drawn, int tolerance, int* compared = nullptr);

// The free transform's projective map, a row-vector 4 x 4 matrix (row-major)
// sending the layer's clip square onto the quadrilateral: where it reads for
// the point `at` (pixels) of a width x height layer, through the inverse
// homography; nothing outside the layer. The second form takes the centre of
// pixel (x, y).
std::optional<Point> projectiveFrom(const std::array<double, 16>& m, int width, int height, Point at);
std::optional<Point> projectiveFrom(const std::array<double, 16>& m, int width, int height, int x, int y);

// Where a triangle strip drawn in order on a width x height target reads for
// each pixel centre: clip positions and texture coordinates as (x, y) float
// pairs, texture coordinates interpolated across each triangle and scaled to
// pixels of the input (of the target's size unless given). A later triangle
// covers earlier ones; degenerate ones draw nothing.
std::vector<std::optional<Point>> stripSources(const std::vector<float>& positions,
                                               const std::vector<float>& textureCoordinates, int width,
                                               int height, int inputWidth = 0, int inputHeight = 0);

// Channels of `a` and `b` further apart than `tolerance` steps (-1 when the
// sizes differ).
int offBy(const std::vector<Bytes>& a, const std::vector<Bytes>& b, int tolerance);

}  // namespace distortref
