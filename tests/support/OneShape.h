#pragma once

// A layer's shape items holding one line across the layer at `y` (a
// fraction of its height), as the shape tool stores them.

#include "platform/foundation/Value.h"
#include "shapes/KPShapeData.h"

namespace testsupport {

inline plat::Value oneShape(double y = 0.5) {
  KPShapeData line;
  line.setShapeToolID(0);
  line.setPoint1({0.125, y});
  line.setPoint2({0.875, y});
  line.setStrokeColor({1, 0, 0, 1});
  line.setStrokeWidth(3);
  line.setScale(1);
  return plat::Value::array({line.getData()});
}

}  // namespace testsupport
