/*
 * Keeps the arrow as two points in view coordinates, centre and tip. placeArrow sets them from the
 * store at construction and at each layout; a drag then moves the tip alone. published measures
 * the arrow back into a length and turns, which extraParams packs under the filter's keys, and
 * draw strokes the same two points.
 */
#include "effects/light/KPLongShadowView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/graphics/Path.h"

namespace {

constexpr float kTurn = 2 * std::numbers::pi_v<float>;
// How far to the right of the centre the point marking angle zero lies; it only gives a direction
// and does not enter the published length.
constexpr double kReferenceReach = 10000;
constexpr double kBarbAngle = std::numbers::pi / 4;

// In radians, since published divides it by a full turn. Zero in view-only-layer mode or when
// there is no current layer.
float layerRotation() {
  const auto app = oZAppData::getAppData();
  if (app->viewOnlyLayer()) return 0;
  const auto layer = app->layerStack().getCurrentLayer();
  return layer ? float(layer->blendInfo().angle) : 0.0f;
}

}  // namespace

KPLongShadowView::KPLongShadowView(plat::Rect frame)
    : KPShadowEffectView(frame, {}, &oZFeatureSettingsStore::resetLongShadow) {
  placeArrow();
}

void KPLongShadowView::layoutSubviews() {
  KPShadowEffectView::layoutSubviews();
  placeArrow();
}

void KPLongShadowView::placeArrow() {
  const plat::Rect b = bounds();
  mCurrentCenter = {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  // The unit of the arrow's length: in a 300 by 400 view it is 150, so a stored length of 0.5 puts
  // the tip 75 from the centre.
  mRadiusForMaxBlur = float(std::min(b.size.width, b.size.height) / 2);
  const auto store = oZAppData::getAppData()->featureSettings();
  // The tip is first laid out straight to the right, at angle zero, and then rotated about the
  // centre by the stored turns.
  const plat::Point straight{mCurrentCenter.x + store->longShadowLenght() * mRadiusForMaxBlur,
                             mCurrentCenter.y};
  mDirectionPoint =
      oZUtility::rotatePointWithMidPointWithAngle(straight, mCurrentCenter, kTurn * store->longShadowAngle());
}

KPLongShadowView::Published KPLongShadowView::published() const {
  const double dx = mDirectionPoint.x - mCurrentCenter.x, dy = mDirectionPoint.y - mCurrentCenter.y;
  // A view without area has a zero radius, and the length is then 0 instead of a division by zero.
  // A tip beyond the radius gives more than 1.
  const float length = mRadiusForMaxBlur > 0 ? float(std::hypot(dx, dy)) / mRadiusForMaxBlur : 0.0f;
  const float theta = oZUtility::angleOfVertexFromPointAndPoint(
      mCurrentCenter, {mCurrentCenter.x + kReferenceReach, mCurrentCenter.y}, mDirectionPoint);
  // An arrow at pi/2 over a layer rotated by pi/4 publishes 0.25 - 0.125 = 0.125 turns. The
  // difference is not wrapped, so it can be negative.
  return {length, theta / kTurn - layerRotation() / kTurn};
}

plat::Value::Dictionary KPLongShadowView::extraParams() const {
  const Published p = published();
  plat::Value::Dictionary params;
  params.set("longShadowLenght", plat::Value(double(p.length)));
  params.set("longShadowAngle", plat::Value(double(p.angle)));
  return params;
}

void KPLongShadowView::dragHandleBy(plat::Point delta) {
  // The tip moves by the finger's travel, not to its position, so a drag begun far from the tip
  // does not make it jump.
  mDirectionPoint = {mDirectionPoint.x + delta.x, mDirectionPoint.y + delta.y};
}

void KPLongShadowView::draw(plat::graphics::GraphicsContext& context) {
  plat::graphics::Path shaft;
  shaft.moveTo(mCurrentCenter);
  shaft.lineTo(mDirectionPoint);
  // Points from the tip back to the centre, so barbs at 45 degrees to either side fold back along
  // the shaft. For an arrow to the right it is pi, and both barbs end about 9.9 to the left of the
  // tip.
  const double along = std::atan2(mCurrentCenter.y - mDirectionPoint.y, mCurrentCenter.x - mDirectionPoint.x);
  for (const double side : {kBarbAngle, -kBarbAngle}) {
    shaft.moveTo(mDirectionPoint);
    shaft.lineTo({mDirectionPoint.x + kBarbLength * std::cos(along + side),
                  mDirectionPoint.y + kBarbLength * std::sin(along + side)});
  }
  KPGradientToolView::strokeTwice(context, shaft, 0.6);
  drawKnob(context, mCurrentCenter);
}
