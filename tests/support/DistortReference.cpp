/*
 * Works out which input position each output pixel reads, then samples there to predict a
 * distorted image. The circle, ripple and glass laws map one point to another and are applied over
 * an image by displaced; polar does its own loop because it also fades alpha. projectiveFrom and
 * stripSources give optional positions, the form drawnThrough takes from its callback, with
 * nothing meaning a clear pixel. offInside and offBy then count differing channels, not pixels.
 */
#include "support/DistortReference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace distortref {

namespace {

constexpr float kPi = 3.14159265f;

// The % operator keeps the sign of i, so a second step is needed: wrapped(-1, 8) is (-1 + 8) % 8 =
// 7.
int wrapped(int i, int n) {
  return ((i % n) + n) % n;
}

Colour texel(const Pixels& image, int x, int y) {
  const Bytes& b = image.bytes[size_t(y * image.width + x)];
  return {float(b[0]) / 255, float(b[1]) / 255, float(b[2]) / 255, float(b[3]) / 255};
}

Colour mix(const Colour& a, const Colour& b, float t) {
  Colour out{};
  for (size_t c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
  return out;
}

uint8_t toByte(float v) {
  return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

Point radial(Point p, Point centre, float factor) {
  return {centre.x + (p.x - centre.x) * factor, centre.y + (p.y - centre.y) * factor};
}

float distanceOver(Point p, Point centre, float invRadius) {
  return std::hypot(p.x - centre.x, p.y - centre.y) * invRadius;
}

}  // namespace

Colour bilinearAt(const Pixels& image, Point at, bool wrapX) {
  // Shifting by half a pixel makes a position on a texel centre return that texel exactly: 3.5
  // becomes 3 with weight 0.
  const float px = at.x - 0.5f, py = at.y - 0.5f;
  const float fx = std::floor(px), fy = std::floor(py);
  const float wx = px - fx, wy = py - fy;
  int x0 = int(fx), y0 = int(fy), x1 = x0 + 1, y1 = y0 + 1;
  // Wrapping has to come before the clamps, which then change nothing in x; the other way round
  // the edge column would repeat instead.
  if (wrapX) {
    x0 = wrapped(x0, image.width);
    x1 = wrapped(x1, image.width);
  }
  x0 = std::clamp(x0, 0, image.width - 1);
  x1 = std::clamp(x1, 0, image.width - 1);
  y0 = std::clamp(y0, 0, image.height - 1);
  y1 = std::clamp(y1, 0, image.height - 1);
  return mix(mix(texel(image, x0, y0), texel(image, x1, y0), wx),
             mix(texel(image, x0, y1), texel(image, x1, y1), wx), wy);
}

Point swirlFrom(Point p, float amount, Point centre, float invRadius) {
  const float t = distanceOver(p, centre, invRadius);
  if (t >= 1) return p;
  // The turn is amount * pi at the centre and eases to zero at the radius, so the rim joins the
  // untouched image without a step. Amount 1 at t = 0.5 turns by pi / 4.
  const float angle = amount * kPi * (1 - t) * (1 - t);
  const float c = std::cos(angle), s = std::sin(angle);
  const float dx = p.x - centre.x, dy = p.y - centre.y;
  return {centre.x + c * dx - s * dy, centre.y + s * dx + c * dy};
}

Point bumpFrom(Point p, float amount, Point centre, float invRadius) {
  const float t = distanceOver(p, centre, invRadius);
  // A positive amount reads nearer the centre and so magnifies: amount 0.4 at t = 0.5 gives the
  // factor 1 - 0.4 * 0.25 = 0.9.
  return t >= 1 ? p : radial(p, centre, 1 - amount * (1 - t) * (1 - t));
}

Point pinchFrom(Point p, float amount, Point centre, float invRadius) {
  const float t = distanceOver(p, centre, invRadius);
  // The opposite direction to the bump at half its strength: amount 0.4 at t = 0.5 reads at 1.05
  // times the distance.
  return t >= 1 ? p : radial(p, centre, 1 + 0.5f * amount * (1 - t) * (1 - t));
}

Point rippleFrom(Point p, float period, float amplitude, Point aspectScale, Point centre) {
  const float dx = (p.x - centre.x) * aspectScale.x, dy = (p.y - centre.y) * aspectScale.y;
  const float r = std::hypot(dx, dy);
  // The direction is divided by r below, so the centre itself has to stay put.
  if (r <= 1e-4f) return p;
  const float move = amplitude * std::sin(period * r);
  // Distance and direction are measured in scaled coordinates, but the move is added in pixels.
  return {p.x + dx / r * move, p.y + dy / r * move};
}

Point glassFrom(Point p, float frequency, float amplitude, int glassType, const Pixels& noise) {
  // A higher frequency means smaller cells: 0 gives 21 pixels and 1 gives about one. Type 2 makes
  // them four times as large.
  const float cell = std::max(1.0f, (1.05f - frequency) * 20.0f) * (glassType == 2 ? 4.0f : 1.0f);
  int kx = int(std::floor(p.x / cell)), ky = int(std::floor(p.y / cell));
  // With the column fixed, all cells of a row share one noise texel. As the vertical offset is
  // dropped too, type 1 slides whole horizontal bands sideways.
  if (glassType == 1) kx = 0;
  const Colour n = texel(noise, wrapped(kx, noise.width), wrapped(ky, noise.height));
  Point offset{(n[0] - 0.5f) * 2 * amplitude * cell, (n[1] - 0.5f) * 2 * amplitude * cell};
  if (glassType == 1) offset.y = 0;
  return {p.x + offset.x, p.y + offset.y};
}

float noEraser(int, int) {
  return 0;
}

std::vector<Bytes> displaced(const Pixels& input, const std::function<Point(Point)>& from,
                             const std::function<float(int x, int y)>& keep) {
  std::vector<Bytes> out;
  out.reserve(input.bytes.size());
  for (int y = 0; y < input.height; ++y)
    for (int x = 0; x < input.width; ++x) {
      const Point p{float(x) + 0.5f, float(y) + 0.5f};
      // A keep of 1 gives the pixel's own texel, 0 the displaced sample.
      const Colour c = mix(bilinearAt(input, from(p)), texel(input, x, y), keep(x, y));
      out.push_back({toByte(c[0]), toByte(c[1]), toByte(c[2]), toByte(c[3])});
    }
  return out;
}

std::vector<Bytes> polar(const Pixels& input, const Polar& b) {
  std::vector<Bytes> out;
  const float w = float(input.width), h = float(input.height), shorter = std::min(w, h);
  for (int y = 0; y < input.height; ++y)
    for (int x = 0; x < input.width; ++x) {
      // Dividing by the shorter side keeps circles round; r reaches 1 at the middle of the nearer
      // edges.
      const float dx = ((float(x) + 0.5f) / w - 0.5f) * w / shorter;
      const float dy = ((float(y) + 0.5f) / h - 0.5f) * h / shorter;
      const float r = 2 * std::hypot(dx, dy);
      // Gravity bends the radius through the exponent: 0.5 gives 1, a straight line, while 0 gives
      // a square root and 1 a square, both before rounding.
      const float height = std::pow(r * (1 - 0.9f * b.zoom), std::exp2(2 * b.gravity - 1)) * b.sizeFactor;
      // With dx as the first argument the angle is 0 straight below the centre. The half turn
      // added next puts that at u = 0.5, so without rotation or twist the seam runs straight up.
      const float angle = r > 1e-6f ? std::atan2(dx, dy) : 0.0f;
      const float turn = angle / 6.28318531f + 0.5f + b.rotation + (b.twist - 0.5f) * r;
      const float u = turn - std::floor(turn);
      // The centre reads the input's bottom edge and a height of 1 its top; greater heights stay
      // on the top edge.
      const float v = 1 - std::min(height, 1.0f);
      const Colour c = bilinearAt(input, {u * w, v * h}, true);
      // Alpha stays full up to height 1 and reaches zero at fadeFactor: with 1.5, a height of 1.25
      // leaves half. The floor on the divisor covers a fadeFactor of 1 or less.
      const float fade = std::clamp(1 - (height - 1) / std::max(b.fadeFactor - 1, 1e-4f), 0.0f, 1.0f);
      out.push_back({toByte(c[0]), toByte(c[1]), toByte(c[2]), toByte(c[3] * fade)});
    }
  return out;
}

Drawn drawnThrough(const Pixels& input, const Source& from, int width, int height) {
  const int w = width > 0 ? width : input.width, h = height > 0 ? height : input.height;
  // All sources are gathered first because the inside test looks at neighbours to the right and
  // below.
  std::vector<std::optional<Point>> sources;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) sources.push_back(from(x, y));
  // Positions off the target count as not drawn, so a drawn pixel on the target's border is never
  // inside, while a clear one there can be.
  const auto drawn = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && sources[size_t(y * w + x)].has_value();
  };
  Drawn out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto& at = sources[size_t(y * w + x)];
      const Colour c = at ? bilinearAt(input, *at) : Colour{0, 0, 0, 0};
      out.bytes.push_back({toByte(c[0]), toByte(c[1]), toByte(c[2]), toByte(c[3])});
      const bool here = drawn(x, y);
      out.inside.push_back(drawn(x - 1, y) == here && drawn(x + 1, y) == here && drawn(x, y - 1) == here &&
                           drawn(x, y + 1) == here);
    }
  return out;
}

int offInside(const std::vector<Bytes>& got, const Drawn& drawn, int tolerance, int* compared) {
  // The sizes are checked before indexing; on a mismatch `compared` is left untouched.
  if (got.size() != drawn.bytes.size()) return -1;
  int off = 0, count = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (!drawn.inside[i]) continue;
    ++count;
    for (size_t c = 0; c < 4; ++c) off += std::abs(int(got[i][c]) - int(drawn.bytes[i][c])) > tolerance;
  }
  if (compared) *compared = count;
  return off;
}

std::optional<Point> projectiveFrom(const std::array<double, 16>& m, int width, int height, int x, int y) {
  return projectiveFrom(m, width, height, Point{float(x) + 0.5f, float(y) + 0.5f});
}

std::optional<Point> projectiveFrom(const std::array<double, 16>& m, int width, int height, Point at) {
  // Pixel positions become clip coordinates in -1..1, with y growing the same way in both. The
  // matrix's z row and column play no part, as the layer is flat.
  const double cx = 2.0 * at.x / width - 1, cy = 2.0 * at.y / height - 1;
  // Column-vector form: [a b c; d e f; g h k] over (x, y, 1), then its adjugate.
  const double a = m[0], b = m[4], c = m[12], d = m[1], e = m[5], f = m[13], g = m[3], h = m[7], k = m[15];
  const double A = e * k - f * h, B = c * h - b * k, C = b * f - c * e;
  const double D = f * g - d * k, E = a * k - c * g, F = c * d - a * f;
  const double G = d * h - e * g, H = b * g - a * h, I = a * e - b * d;
  // The adjugate is the inverse times the determinant. That factor appears in w and in both
  // numerators, so the division cancels it and the determinant is never needed.
  const double w = G * cx + H * cy + I;
  const double sx = (A * cx + B * cy + C) / w, sy = (D * cx + E * cy + F) / w;
  // The bounds are inclusive, so a point exactly on the layer's edge still reads.
  if (sx < -1 || sx > 1 || sy < -1 || sy > 1) return std::nullopt;
  return Point{float((sx + 1) / 2 * width), float((sy + 1) / 2 * height)};
}

namespace {

// Twice the signed area of the triangle (a, b, p).
double edge(const std::array<double, 2>& a, const std::array<double, 2>& b, double px, double py) {
  return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
}

}  // namespace

std::vector<std::optional<Point>> stripSources(const std::vector<float>& positions,
                                               const std::vector<float>& textureCoordinates, int width,
                                               int height, int inputWidth, int inputHeight) {
  const double inW = inputWidth > 0 ? inputWidth : width, inH = inputHeight > 0 ? inputHeight : height;
  std::vector<std::optional<Point>> out(size_t(width * height));
  // Each vertex needs a pair from both lists, so the shorter one sets the count; fewer than three
  // vertices draw nothing.
  const size_t vertices = std::min(positions.size(), textureCoordinates.size()) / 2;
  const auto pixelOf = [&](size_t i) {
    return std::array<double, 2>{(double(positions[2 * i]) + 1) / 2 * width,
                                 (double(positions[2 * i + 1]) + 1) / 2 * height};
  };
  for (size_t t = 0; t + 2 < vertices; ++t) {
    const std::array<std::array<double, 2>, 3> p{pixelOf(t), pixelOf(t + 1), pixelOf(t + 2)};
    // The sign follows the winding, which alternates along a strip. Dividing the weights by this
    // signed area makes them positive inside for either winding.
    const double area = edge(p[0], p[1], p[2][0], p[2][1]);
    if (area == 0) continue;
    // Pixel x has its centre at x + 0.5, hence the shift. The box is rounded outwards and cut to
    // the target: a span of 2 to 5 gives columns 1 to 5, and the weight test below drops those
    // whose centres lie outside.
    const int x0 = std::max(0, int(std::floor(std::min({p[0][0], p[1][0], p[2][0]}) - 0.5)));
    const int x1 = std::min(width - 1, int(std::ceil(std::max({p[0][0], p[1][0], p[2][0]}) - 0.5)));
    const int y0 = std::max(0, int(std::floor(std::min({p[0][1], p[1][1], p[2][1]}) - 0.5)));
    const int y1 = std::min(height - 1, int(std::ceil(std::max({p[0][1], p[1][1], p[2][1]}) - 0.5)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double w0 = edge(p[1], p[2], px, py) / area, w1 = edge(p[2], p[0], px, py) / area;
        const double w2 = 1 - w0 - w1;
        // Zero weights pass, so a centre on an edge shared by two triangles is covered by both and
        // keeps the later one's value.
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        double u = 0, v = 0;
        for (size_t k = 0; k < 3; ++k) {
          const double weight = k == 0 ? w0 : k == 1 ? w1 : w2;
          // The weights are applied without a perspective term, so coordinates vary linearly
          // across each triangle.
          u += weight * textureCoordinates[2 * (t + k)];
          v += weight * textureCoordinates[2 * (t + k) + 1];
        }
        out[size_t(y * width + x)] = Point{float(u * inW), float(v * inH)};
      }
  }
  return out;
}

// Compares every pixel, unlike offInside, so it suits images without a rasterised border in doubt.
int offBy(const std::vector<Bytes>& a, const std::vector<Bytes>& b, int tolerance) {
  if (a.size() != b.size()) return -1;
  int off = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t c = 0; c < 4; ++c) off += std::abs(int(a[i][c]) - int(b[i][c])) > tolerance;
  return off;
}

}  // namespace distortref
