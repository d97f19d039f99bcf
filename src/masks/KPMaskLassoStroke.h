#pragma once

// One stroke of the lasso: its points in working-image pixels.

#include <cstdint>
#include <vector>

#include "platform/graphics/Geometry.h"

class KPMaskLassoStroke {
 public:
  void addPoint(plat::Point point) { points_.push_back(point); }
  plat::Point pontAt(int64_t index) const { return points_.at(size_t(index)); }
  const std::vector<plat::Point>& points() const { return points_; }
  int64_t count() const { return int64_t(points_.size()); }

 private:
  std::vector<plat::Point> points_;
};
