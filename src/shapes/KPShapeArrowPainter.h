#pragma once

// The straight arrow (tool ID 1): a line with a two-stroke head at its end
// point. The head is 20 × width^0.2 long times the drawing scale, its two
// strokes at 30 degrees to the shaft and as wide as it. On a bitmap the
// length is divided by the zoom stored with the record, so the head keeps
// the size it was drawn at; live it keeps its length in view points, and
// follows the live zoom relative to the original one while a committed
// arrow is edited. An arrow whose ends coincide has no direction: it draws
// its shaft alone.

#include "shapes/KPShapeData.h"
#include "shapes/KPShapeSegmentPainter.h"

class KPShapeArrowPainter : public KPShapeSegmentPainter {
 public:
  // The shape grid's sample: from (0.9, 0.9) to (0.1, 0.1), scale 0.3,
  // width 3.
  static std::shared_ptr<KPShapeData> getDefaultParamsToolID(int32_t toolID);
  // The head's length for a drawing, before any zoom.
  static double headLength(double scale, double width);

 protected:
  int32_t toolID() const override { return KPShapeData::kArrowToolID; }
  void addHead(plat::graphics::Path& path, const Stroke& stroke) const override;
};
