#pragma once

// A vector outline as a value: subpaths of straight lines and Bézier curves.
// Coordinates are user-space units of whatever context draws the path; angles
// are radians measured from +x towards +y.

#include <optional>
#include <vector>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Geometry.h"

namespace plat::graphics {

class Path {
 public:
  enum class ElementType { MoveTo, LineTo, QuadCurveTo, CurveTo, CloseSubpath };
  struct Element {
    ElementType type;
    // End point last; control points first (1 for quadratic, 2 for cubic).
    Point points[3];
    friend bool operator==(const Element&, const Element&) = default;
  };

  Path() = default;

  static Path rect(const Rect& rect);
  static Path ellipseInRect(const Rect& rect);
  static Path roundedRect(const Rect& rect, double cornerRadius);
  // A rectangle large enough to hold any drawing: with an inner outline and
  // the even-odd rule, it makes an "everything but this" clip.
  static Path infiniteRect();

  void moveTo(Point p);
  // A line, curve or arc without a current point starts a subpath at its
  // first point instead (as if moveTo had been called).
  void lineTo(Point p);
  void quadCurveTo(Point control, Point end);
  void curveTo(Point control1, Point control2, Point end);
  // An arc of the circle round `center`, from startAngle to endAngle. With
  // `clockwise` the angle grows (clockwise as seen on a y-down surface, as in
  // interface drawing); otherwise it shrinks. A line joins the current point
  // to the arc's start.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(const Rect& rect);
  void addEllipseInRect(const Rect& rect);
  void addRoundedRect(const Rect& rect, double cornerRadius);
  void closeSubpath();
  // Adds every subpath of `other`, mapped by `transform`.
  void append(const Path& other, const AffineTransform& transform = {});

  Path transformed(const AffineTransform& transform) const;
  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  std::optional<Point> currentPoint() const { return current_; }
  // Tight bounds of the outline (curve extremes, not control points); the
  // zero rectangle for an empty path.
  Rect boundingBox() const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  void ensureSubpath(Point p);

  std::vector<Element> elements_;
  std::optional<Point> current_;
  Point subpathStart_;
};

}  // namespace plat::graphics
