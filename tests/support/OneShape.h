#pragma once

// A layer's shape items holding one line across the middle, as the shape
// tool stores them.

#include "platform/foundation/Value.h"
#include "shapes/KPShapeData.h"

namespace testsupport {

inline plat::Value oneShape() {
  KPShapeData line;
  line.setShapeToolID(0);
  line.setPoint1({0.125, 0.5});
  line.setPoint2({0.875, 0.5});
  line.setStrokeColor({1, 0, 0, 1});
  line.setStrokeWidth(3);
  line.setScale(1);
  return plat::Value::array({line.getData()});
}

}  // namespace testsupport
