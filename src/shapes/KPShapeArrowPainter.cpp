/*
 * Adds the head to an arrow's path: it finds the shaft's direction, steps back from the tip by the
 * head's length and swings that point to both sides.
 */
#include "shapes/KPShapeArrowPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/oZUtility.h"
#include "platform/graphics/Path.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeLinePainter.h"

using plat::Point;

namespace {

constexpr double kHeadUnit = 20;
constexpr double kHeadWidthPower = 0.2;
// Half the head's opening, in single precision.
constexpr float kWingAngle = static_cast<float>(std::numbers::pi / 6);

}  // namespace

std::shared_ptr<KPShapeData> KPShapeArrowPainter::getDefaultParamsToolID(int32_t toolID) {
  auto data = KPShapeLinePainter::getDefaultParamsToolID(toolID);
  data->setScale(0.3);
  data->setStrokeWidth(3.0);
  return data;
}

// A width of 32 gives 32^0.2 = 2, so at scale 0.3 the head is 0.3 × 20 × 2 = 12 long.
double KPShapeArrowPainter::headLength(double scale, double width) {
  return scale * kHeadUnit * std::pow(width, kHeadWidthPower);
}

void KPShapeArrowPainter::addHead(plat::graphics::Path& path, const Stroke& stroke) const {
  const Point p1 = stroke.p1;
  const Point p2 = stroke.p2;
  const float length = oZUtility::distanceOfPointFromPoint(p1, p2);
  // Written as a negation so that a NaN length is turned away along with zero, before the division
  // below.
  if (!(length > 0)) return;
  // The single-precision length can fall a hair short of a steep rise.
  const auto a = static_cast<float>(std::asin(std::clamp((p2.y - p1.y) / length, -1.0, 1.0)));
  double h = headLength(stroke.scale, stroke.width);
  if (stroke.onBuffer)
    h = h / stroke.zoom;
  else if (selectedShape())
    h = h / (originalZoom() / stroke.zoom);
  if (!std::isfinite(h)) return;
  // asin covers only the right half-plane, so a shaft running left is mirrored: from (10, 0) to
  // (0, 0), a is 0 and theta pi, which puts `back` at (h, 0), on the shaft.
  const float theta = p1.x > p2.x ? static_cast<float>(std::numbers::pi) - a : a;
  const Point back = oZUtility::rotatePointWithMidPointWithAngle({p2.x - h, p2.y}, p2, theta);
  for (const float wing : {kWingAngle, -kWingAngle}) {
    path.moveTo(oZUtility::rotatePointWithMidPointWithAngle(back, p2, wing));
    path.lineTo(p2);
  }
}
