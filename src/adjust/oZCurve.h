#pragma once

// A tone curve: at most 8 control points and one sample per integer input
// from the first control point's x to the last one's, by Catmull-Rom
// (tension 0) Hermite segments with an adaptive step, or a straight line for
// exactly two points. Samples are rebuilt lazily after a change. Consumers
// read sample i with getCurvePoint(i) and clamp its y themselves; an output
// range, once set, limits the samples and the moved points. No locking.
//
// Curves with points outside +-kLargestCoordinate (or not finite) yield no
// samples: such a curve would otherwise allocate and step through billions of
// samples.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"

class oZCurve {
 public:
  static constexpr int kMaxControlPoints = 8;
  // Inner points keep this distance in x from their neighbours when moved.
  static constexpr double kMinPointSpacing = 30;
  static constexpr double kLargestCoordinate = 65536;

  oZCurve() = default;

  void addPoint(plat::Point point);
  // Index of the new point, or -1 without a list or with 8 points held.
  int32_t insertPoint(plat::Point point);
  void movePointAtIndex(plat::Point point, int32_t index);
  void removePoint(int32_t index);
  void removeAllPoints();
  // The first nearest control point strictly inside the radius, else -1.
  int32_t getControlPointAroundRadius(plat::Point point, float radius) const;
  int32_t getControlPointCount() const;
  plat::Point getControlPoint(int32_t index) const;
  plat::Point getLastControlPoint() const;
  void setRangeMax(int32_t min, int32_t max);
  int32_t getCurveWidth();
  plat::Point getCurvePoint(int32_t index);
  void generateCurve();
  void generateCurveSegmentTension(plat::Point a, plat::Point b, plat::Point c, plat::Point d, float tension);
  void generateLine();
  void reset();
  void copy(const oZCurve& other);
  void cleanup();

  const std::optional<std::vector<plat::Point>>& curvePoints() const { return curvePoints_; }
  const std::optional<std::vector<plat::Point>>& controlPoints() const { return controlPoints_; }
  bool hasRange() const { return hasRange_; }
  int32_t minY() const { return minY_; }
  int32_t maxY() const { return maxY_; }
  int32_t maxX() const { return maxX_; }
  bool dirtyBit() const { return dirtyBit_; }

 private:
  bool hasControlPoints() const { return controlPoints_ && !controlPoints_->empty(); }
  bool pointsAreSampleable() const;
  void writeSample(int64_t index, plat::Point point);

  std::optional<std::vector<plat::Point>> curvePoints_;
  std::optional<std::vector<plat::Point>> controlPoints_;
  bool hasRange_ = false;
  int32_t minY_ = 0;
  int32_t maxY_ = 0;
  int32_t maxX_ = 0;
  bool dirtyBit_ = false;
};
