#include "support/DistortReference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace distortref {

namespace {

constexpr float kPi = 3.14159265f;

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
  const float px = at.x - 0.5f, py = at.y - 0.5f;
  const float fx = std::floor(px), fy = std::floor(py);
  const float wx = px - fx, wy = py - fy;
  int x0 = int(fx), y0 = int(fy), x1 = x0 + 1, y1 = y0 + 1;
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
  const float angle = amount * kPi * (1 - t) * (1 - t);
  const float c = std::cos(angle), s = std::sin(angle);
  const float dx = p.x - centre.x, dy = p.y - centre.y;
  return {centre.x + c * dx - s * dy, centre.y + s * dx + c * dy};
}

Point bumpFrom(Point p, float amount, Point centre, float invRadius) {
  const float t = distanceOver(p, centre, invRadius);
  return t >= 1 ? p : radial(p, centre, 1 - amount * (1 - t) * (1 - t));
}

Point pinchFrom(Point p, float amount, Point centre, float invRadius) {
  const float t = distanceOver(p, centre, invRadius);
  return t >= 1 ? p : radial(p, centre, 1 + 0.5f * amount * (1 - t) * (1 - t));
}

Point rippleFrom(Point p, float period, float amplitude, Point aspectScale, Point centre) {
  const float dx = (p.x - centre.x) * aspectScale.x, dy = (p.y - centre.y) * aspectScale.y;
  const float r = std::hypot(dx, dy);
  if (r <= 1e-4f) return p;
  const float move = amplitude * std::sin(period * r);
  return {p.x + dx / r * move, p.y + dy / r * move};
}

Point glassFrom(Point p, float frequency, float amplitude, int glassType, const Pixels& noise) {
  const float cell = std::max(1.0f, (1.05f - frequency) * 20.0f) * (glassType == 2 ? 4.0f : 1.0f);
  int kx = int(std::floor(p.x / cell)), ky = int(std::floor(p.y / cell));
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
      const float dx = ((float(x) + 0.5f) / w - 0.5f) * w / shorter;
      const float dy = ((float(y) + 0.5f) / h - 0.5f) * h / shorter;
      const float r = 2 * std::hypot(dx, dy);
      const float height = std::pow(r * (1 - 0.9f * b.zoom), std::exp2(2 * b.gravity - 1)) * b.sizeFactor;
      const float angle = r > 1e-6f ? std::atan2(dx, dy) : 0.0f;
      const float turn = angle / 6.28318531f + 0.5f + b.rotation + (b.twist - 0.5f) * r;
      const float u = turn - std::floor(turn);
      const float v = 1 - std::min(height, 1.0f);
      const Colour c = bilinearAt(input, {u * w, v * h}, true);
      const float fade = std::clamp(1 - (height - 1) / std::max(b.fadeFactor - 1, 1e-4f), 0.0f, 1.0f);
      out.push_back({toByte(c[0]), toByte(c[1]), toByte(c[2]), toByte(c[3] * fade)});
    }
  return out;
}

int offBy(const std::vector<Bytes>& a, const std::vector<Bytes>& b, int tolerance) {
  if (a.size() != b.size()) return -1;
  int off = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t c = 0; c < 4; ++c) off += std::abs(int(a[i][c]) - int(b[i][c])) > tolerance;
  return off;
}

}  // namespace distortref
