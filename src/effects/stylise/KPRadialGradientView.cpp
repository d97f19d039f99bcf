/*
 * Turns touches on the canvas into the centre, size and angle of the radial gradient's ellipse,
 * and draws it with its handles. The store keeps centre and size in layer fractions:
 * getEllipseRect brings them into view coordinates as an unrotated box, getPointForTypeUseRotation
 * turns points of that box into place, and storeEllipse takes a view box and centre back.
 * touchBegan fixes the handle, pivot and start angle that the following touchMoved calls work
 * from. Pinch, rotation and two-finger pan change the store through scaleBy, rotateFromTo and
 * moveFromTo.
 */
#include "effects/stylise/KPRadialGradientView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "uikit/KPHandleDrawing.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// The layer's placement with its angle set to 0, so that a box converted through it stays upright
// and its width and height can be read off by subtracting two corners.
oZBlendInfo angleFreePlacement() {
  oZBlendInfo placement = KPGradientToolView::layerPlacement();
  placement.angle = 0;
  return placement;
}

}  // namespace

KPRadialGradientView::KPRadialGradientView(plat::Rect frame)
    : KPCanvasHandleView({.rotation = true}, frame, "gradientR", true) {}

KPRadialGradientView::~KPRadialGradientView() {
  setUserInteractionEnabled(false);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(false);
}

plat::Rect KPRadialGradientView::getEllipseRect() const {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const Point c = store()->gradientEllipseCenter();
  const plat::Size s = store()->gradientEllipseSize();
  // Corners are the centre minus and plus half the size: centre (0.5, 0.5) with size 0.4 by 0.2
  // gives (0.3, 0.4) and (0.7, 0.6). Without the interface these layer fractions are returned as
  // they are.
  Point a{c.x - s.width / 2, c.y - s.height / 2};
  Point b{c.x + s.width / 2, c.y + s.height / 2};
  if (ui) {
    const oZBlendInfo placement = angleFreePlacement();
    a = ui->convertBlendInfoPointToViewPointForBlendInfo(a, placement);
    b = ui->convertBlendInfoPointToViewPointForBlendInfo(b, placement);
  }
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

Point KPRadialGradientView::ellipseCenterInView() const {
  const Point c = store()->gradientEllipseCenter();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->convertCurrentLayerPointToViewPoint(c).value_or(c) : c;
}

Point KPRadialGradientView::getPointForTypeUseRotation(int type, bool useRotation) const {
  const plat::Rect r = getEllipseRect();
  Point p;
  switch (type) {
    case 1:
      p = {r.origin.x + r.size.width / 2, r.origin.y};
      break;
    case 2:
      p = {r.origin.x, r.origin.y + r.size.height / 2};
      break;
    case 3:
      p = {r.origin.x + r.size.width / 2, r.origin.y + r.size.height};
      break;
    case 4:
      p = {r.origin.x + r.size.width, r.origin.y + r.size.height / 2};
      break;
    default:
      // A type outside 1 to 4, the body's 0 included, yields the default point and no rotation.
      return {};
  }
  if (!useRotation) return p;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const oZBlendInfo placement = layerPlacement();
  // The box was placed without the layer's angle, so that turn is made first, about the layer's
  // middle. The ellipse's own turn follows, about its centre as it lies in the view.
  if (ui && placement.angle != 0) {
    const Point layerCenter = ui->convertCurrentLayerPointToViewPoint({0.5, 0.5}).value_or(Point{});
    p = oZUtility::rotatePointWithMidPointWithAngle(p, layerCenter, placement.angle);
  }
  return oZUtility::rotatePointWithMidPointWithAngle(p, ellipseCenterInView(),
                                                     store()->gradientEllipseAngle());
}

int KPRadialGradientView::getTouchType(Point point) const {
  // The first handle within reach wins, not the nearest. On an ellipse small enough for the grab
  // circles to overlap, top comes first and bottom last. The reach does not change with the zoom.
  for (const int type : {1, 2, 4, 3}) {
    const Point handle = getPointForTypeUseRotation(type, true);
    if (std::hypot(handle.x - point.x, handle.y - point.y) < kHandleGrab) return type;
  }
  return 0;
}

void KPRadialGradientView::touchBegan(Point point) {
  mStartPoint = point;
  mStartAngle = store()->gradientEllipseAngle();
  mTouchType = getTouchType(mStartPoint);
  // Pivot and start angle stay fixed for the drag, so each move is worked out from its beginning
  // and not from the move before.
  mPivot = ellipseCenterInView();
}

void KPRadialGradientView::storeEllipse(plat::Rect box, Point center) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  const oZBlendInfo placement = angleFreePlacement();
  // The box is unrotated and must go back through the same angle-free placement that
  // getEllipseRect used. Only its extent is stored; its position is dropped in favour of the
  // centre, a true view point converted with the current layer.
  const Point a = ui->convertViewPointToBlendInfoPointForBlendInfo(box.origin, placement);
  const Point b = ui->convertViewPointToBlendInfoPointForBlendInfo(
      {box.origin.x + box.size.width, box.origin.y + box.size.height}, placement);
  store()->setGradientEllipseSize({b.x - a.x, b.y - a.y});
  if (const auto layerCenter = ui->convertViewPointToCurrentLayerPoint(center))
    store()->setGradientEllipseCenter(*layerCenter);
}

void KPRadialGradientView::touchMoved(Point from, Point to) {
  plat::Rect box = getEllipseRect();
  Point center = ellipseCenterInView();
  if (mTouchType != 0) {
    store()->setGradientEllipseAngle(mStartAngle +
                                     oZUtility::angleOfVertexFromPointAndPoint(mPivot, mStartPoint, to));
    // The finger's distance is half the axis. At 80 points from the pivot, the left or right
    // handle makes the box 160 wide and leaves its height; top and bottom do the same for the
    // height.
    const double r = std::hypot(to.x - mPivot.x, to.y - mPivot.y);
    if (mTouchType == 2 || mTouchType == 4) {
      box.size.width = 2 * r;
    } else {
      box.size.height = 2 * r;
    }
  } else {
    center = {center.x + to.x - from.x, center.y + to.y - from.y};
  }
  storeEllipse(box, center);
  setNeedsDisplay();
  gestureChanged(false);
}

// Moves report with false and a normal end with true; a cancelled touch sends no closing report.
void KPRadialGradientView::touchesFinished(bool cancelled) {
  if (!cancelled) gestureChanged(true);
}

void KPRadialGradientView::scaleBy(float factor) {
  // A factor has no unit, so the stored fractions are scaled directly, without a trip through view
  // coordinates.
  const plat::Size size = store()->gradientEllipseSize();
  store()->setGradientEllipseSize({size.width * factor, size.height * factor});
}

void KPRadialGradientView::rotateFromTo(float from, float to) {
  // Adds the step to the stored angle, unlike touchMoved, which starts over from mStartAngle.
  store()->setGradientEllipseAngle(store()->gradientEllipseAngle() + to - from);
}

void KPRadialGradientView::moveFromTo(Point from, Point to) {
  const Point center = ellipseCenterInView();
  storeEllipse(getEllipseRect(), {center.x + to.x - from.x, center.y + to.y - from.y});
}

void KPRadialGradientView::addShapeParams(plat::Value::Dictionary& params) const {
  const Point c = store()->gradientEllipseCenter();
  const plat::Size s = store()->gradientEllipseSize();
  params.set(key("CenterX"), plat::Value(c.x));
  params.set(key("CenterY"), plat::Value(c.y));
  params.set(key("SizeX"), plat::Value(s.width));
  params.set(key("SizeY"), plat::Value(s.height));
  // The ellipse's own angle, without the layer's; KPRadialGradientFilter negates it when it builds
  // its block.
  params.set(key("Angle"), plat::Value(double(store()->gradientEllipseAngle())));
}

void KPRadialGradientView::draw(plat::graphics::GraphicsContext& context) {
  if (zoomEnabled()) return;
  const plat::Rect box = getEllipseRect();
  const Point center = ellipseCenterInView();
  {
    plat::graphics::GraphicsContext::StateSaver saver(context);
    // The origin moves to the ellipse's centre before the turn, and the path is laid out around
    // that origin, so the ellipse spins in place. The two angles add: 0.3 for the ellipse and 0.2
    // for the layer draw at 0.5.
    context.translateBy(center.x, center.y);
    context.rotateBy(double(store()->gradientEllipseAngle() + layerPlacement().angle));
    strokeTwice(context,
                plat::graphics::Path::ellipseInRect(
                    {-box.size.width / 2, -box.size.height / 2, box.size.width, box.size.height}),
                0.8);
  }
  // Drawn after the saver has restored the context, because these points are already rotated and
  // would otherwise be turned twice.
  for (const int type : {1, 2, 3, 4})
    handledrawing::drawFilledHandle(context, getPointForTypeUseRotation(type, true), kHandleRadius);
}
