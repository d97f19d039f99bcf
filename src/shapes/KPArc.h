#pragma once

// The circle of a curved arrow: centre, radius, and the directions of its
// start and end seen from the centre (radians in (-pi, pi], atan2 in the
// points' own y-down space). `isClockwise` says which way from start to end
// the drawn arc runs: through increasing angles when set.

#include "platform/graphics/Geometry.h"

struct KPArc {
  plat::Point center;
  double radius = 0;
  double startAngle = 0;
  double endAngle = 0;
  bool isClockwise = false;
};
