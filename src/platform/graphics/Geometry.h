/*
 * Plain value types for points, sizes and rectangles, with the edge arithmetic used to combine,
 * shrink and hit-test them. A rectangle may be stored with a negative width or height. The min and
 * max accessors sort the two edges on each call, so what is built on them does not depend on the
 * sign, while x(), y(), width() and height() return the stored values as they are.
 */
#pragma once

// Plane geometry values in the shape the drawing code expects: doubles,
// origin at the top-left, y growing downwards (see GraphicsContext.h).

#include <algorithm>
#include <cmath>

namespace plat {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  // Only an exact zero counts as empty; a negative width or height still spans an area.
  bool isEmpty() const { return size.width == 0 || size.height == 0; }

  // Same rectangle with non-negative width and height.
  Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
  // Negative insets grow the rectangle. The result is not clamped: a width of 10 inset by 6
  // becomes -2.
  Rect insetBy(double dx, double dy) const {
    const Rect r = standardized();
    return {r.x() + dx, r.y() + dy, r.width() - 2 * dx, r.height() - 2 * dy};
  }
  // Smallest rectangle holding both; an empty rectangle does not count.
  Rect united(const Rect& other) const {
    if (isEmpty()) return other.standardized();
    if (other.isEmpty()) return standardized();
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
  }
  // Half-open on both axes: the min edges are inside and the max edges outside, so a point on the
  // edge shared by two adjoining rectangles lies in just one of them.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace plat
