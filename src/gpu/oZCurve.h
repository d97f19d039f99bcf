#pragma once

// What the compositor needs of a tone curve (made by oZCurveDB::newCurve).

// On 0..255 through its control points.
class oZCurve {
 public:
  struct Point {
    double x = 0;
    double y = 0;
  };
  virtual ~oZCurve() = default;
  virtual void addPoint(Point point) = 0;
  virtual void setRangeMax(int minimum, int maximum) = 0;
  // The sampled curve at that index, not clamped.
  virtual Point getCurvePoint(int index) const = 0;
};
