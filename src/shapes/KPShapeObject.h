#pragma once

// A shape kind (a tool ID) with a dictionary of parameters.

#include <cstdint>
#include <memory>

#include "platform/foundation/Value.h"

class KPShapeObject {
 public:
  int32_t shapeID = 0;
  plat::Value params = plat::Value::dictionary();

  // The same ID and a new dictionary holding the same entries.
  std::shared_ptr<KPShapeObject> duplicate() const { return std::make_shared<KPShapeObject>(*this); }
};
