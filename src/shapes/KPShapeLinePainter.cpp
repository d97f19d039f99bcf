/*
 * Builds the line's sample record, writing points, scale, zoom and flags outright so that later
 * defaults cannot change them.
 */
#include "shapes/KPShapeLinePainter.h"

#include "shapes/KPShapeData.h"

std::shared_ptr<KPShapeData> KPShapeLinePainter::getDefaultParamsToolID(int32_t toolID) {
  auto data = std::make_shared<KPShapeData>();
  data->setShapeToolID(toolID);
  data->setPoint1({0.9, 0.9});
  data->setPoint2({0.1, 0.1});
  data->setScale(1.0);
  data->setZoom(1.0);
  data->setFill(false);
  data->setSymmetry(false);
  return data;
}
