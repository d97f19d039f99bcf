#pragma once

// The outlines of the shapes of an 8-bit mask (values above 128 are shape),
// every contour and every boundary point, holes included, in the order the
// contour finder traces them. Stateless.

#include <vector>

#include "platform/graphics/Geometry.h"

class oZImage8Bit;

class KPContoursFinder {
 public:
  // Points are (column, row). Empty when the mask has no shape.
  std::vector<std::vector<plat::Point>> findContours(const oZImage8Bit& mask) const;
};
