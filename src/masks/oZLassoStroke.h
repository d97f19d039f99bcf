#pragma once

// One painted stroke of the magic lasso or the hair tool: its points in
// working pixels (the pre-stroke positions of its touch, then rounded move
// positions), every move position unrounded (the magic lasso draws from
// those), its width in working pixels and on screen, and the zoom it began at.

#include <vector>

#include "platform/graphics/Geometry.h"

class oZLassoStroke {
 public:
  float strokeSize = 0;
  float zoomScale = 1;
  float screenSize = 0;

  const std::vector<plat::Point>& points() const { return points_; }
  const std::vector<plat::Point>& originalPoints() const { return originalPoints_; }
  void addPoint(plat::Point point) { points_.push_back(point); }
  void addOriginalPoint(plat::Point point) { originalPoints_.push_back(point); }

 private:
  std::vector<plat::Point> points_;
  std::vector<plat::Point> originalPoints_;
};
