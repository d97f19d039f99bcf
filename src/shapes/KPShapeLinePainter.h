#pragma once

// The straight line (tool ID 0).

#include "shapes/KPShapeData.h"
#include "shapes/KPShapeSegmentPainter.h"

class KPShapeLinePainter : public KPShapeSegmentPainter {
 public:
  // The shape grid's sample: from (0.9, 0.9) to (0.1, 0.1), scale 1.
  static std::shared_ptr<KPShapeData> getDefaultParamsToolID(int32_t toolID);

 protected:
  int32_t toolID() const override { return KPShapeData::kLineToolID; }
  bool redisplaysOnCancel() const override { return false; }
};
