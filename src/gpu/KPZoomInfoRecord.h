#pragma once

// A canvas zoom state, passed by value: the zoom (1 = fit) and the pan in
// view points (x right, y down).

#include "platform/graphics/Geometry.h"

struct KPZoomInfoRecord {
  float zoomScale = 1;
  plat::Point contentOffset;
  friend bool operator==(const KPZoomInfoRecord&, const KPZoomInfoRecord&) = default;
};
