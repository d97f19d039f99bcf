/*
 * Turns one-finger touches, pinches and pans into the effect's store values, and draws the circle
 * from those values. The gesture hooks convert view points to layer points, write the store
 * through setProperty and leave publishing to gestureChanged or publishParams. The circle is never
 * cached: circleCentre and circleRadius derive it from the store on each call, so drawing and hit
 * testing agree. Only the last touch point and the move-or-resize choice are kept between touch
 * events.
 */
#include "effects/blur/KPCircleDistortView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "uikit/KPHandleDrawing.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

std::shared_ptr<KPDataUIInterface> canvas() {
  return KPDataUIInterface::getDataUIInterface();
}

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Without a canvas, or when the conversion gives no point, the input comes back unchanged; toView
// does the same.
Point toLayer(Point view) {
  const auto ui = canvas();
  return ui ? ui->convertViewPointToCurrentLayerPoint(view).value_or(view) : view;
}

Point toView(Point layer) {
  const auto ui = canvas();
  return ui ? ui->convertCurrentLayerPointToViewPoint(layer).value_or(layer) : layer;
}

}  // namespace

KPCircleDistortView::KPCircleDistortView(plat::Rect frame, Keys keys)
    : KPCanvasHandleView({.together = Together::kUnlessOtherIsPan}, frame), mKeys(keys), mStore(store()) {}

KPCircleDistortView::~KPCircleDistortView() {
  // The store is held weakly, so a view that outlives it resets nothing.
  if (const auto settings = mStore.lock()) ((*settings).*mKeys.reset)();
}

float KPCircleDistortView::property(const char* key) const {
  const auto value = store()->valueForKey(key);
  return value && value->isNumber() ? float(value->asDouble()) : 0.0f;
}

void KPCircleDistortView::setProperty(const char* key, double value) {
  // Rounded to float before storing, because property() reads values back as floats.
  store()->setValueForKey(plat::Value(double(float(value))), key);
}

double KPCircleDistortView::shownShorterSide() const {
  const auto ui = canvas();
  if (!ui) return 0;
  const plat::Rect rect = ui->getImageRectOnScreen();
  const oZBlendInfo placement = KPGradientToolView::layerPlacement();
  // An image shown 300 by 400 points with a layer scale of 0.5 both ways gives min(150, 200) =
  // 150.
  return std::min(rect.size.width * placement.scale.width, rect.size.height * placement.scale.height);
}

Point KPCircleDistortView::circleCentre() const {
  return toView({property(mKeys.centreX), property(mKeys.centreY)});
}

double KPCircleDistortView::circleRadius() const {
  return shownShorterSide() * property(mKeys.radius);
}

double KPCircleDistortView::imageShorterSide() {
  const auto layer = oZAppData::getAppData()->layerStack().getCurrentLayer();
  if (!layer || !layer->image()) return 0;
  const plat::Size size = layer->image()->size();
  return std::min(size.width, size.height);
}

void KPCircleDistortView::layoutSubviews() {
  KPCanvasHandleView::layoutSubviews();
  publishParams();
}

void KPCircleDistortView::moveCentre(Point from, Point to) {
  setProperty(mKeys.centreX, double(property(mKeys.centreX)) - (from.x - to.x));
  setProperty(mKeys.centreY, double(property(mKeys.centreY)) - (from.y - to.y));
}

void KPCircleDistortView::resizeTowards(Point touch) {
  const double shorter = shownShorterSide();
  if (shorter <= 0) return;
  const Point c = circleCentre();
  const double j = distance(c, toView(mLastTouchPoint));
  const double k = distance(c, touch);
  // The radius changes by how much farther from the centre the finger got, so it does not jump to
  // the finger. With a shorter side of 200 and a stored 0.25, a finger going from 60 to 75 points
  // away gives 50 + 15 = 65, stored as 0.325.
  const double radius = std::max(kMinScreenRadius, shorter * property(mKeys.radius) + k - j);
  setProperty(mKeys.radius, radius / shorter);
}

void KPCircleDistortView::scaleBy(float factor) {
  setProperty(mKeys.radius, double(factor * property(mKeys.radius)));
}

void KPCircleDistortView::moveFromTo(Point from, Point to) {
  moveCentre(toLayer(from), toLayer(to));
}

void KPCircleDistortView::touchBegan(Point point) {
  mLastTouchPoint = toLayer(point);
  // Decided when a finger lands and kept while it moves, so crossing the circle's edge does not
  // switch between moving and resizing.
  mTouchMovingInside = circleRadius() >= distance(point, circleCentre());
}

void KPCircleDistortView::touchMoved(Point, Point to) {
  const Point layerPoint = toLayer(to);
  if (mTouchMovingInside)
    moveCentre(mLastTouchPoint, layerPoint);
  else
    resizeTowards(to);
  // Updated only after the branch above, which still needs the previous point.
  mLastTouchPoint = layerPoint;
  setNeedsDisplay();
  gestureChanged(false);
}

void KPCircleDistortView::touchesFinished(bool) {
  setNeedsDisplay();
  gestureChanged(true);
}

void KPCircleDistortView::publishParams() {
  plat::Value::Dictionary radius;
  // A stored 0.25 on a 4000 by 3000 image is published as 750 pixels; without an image it is 0.
  radius.set(mKeys.radius, plat::Value(double(float(double(property(mKeys.radius)) * imageShorterSide()))));
  publishStoreKeys({mKeys.centreX, mKeys.centreY, mKeys.amount}, radius);
}

void KPCircleDistortView::draw(plat::graphics::GraphicsContext& context) {
  if (zoomEnabled()) return;
  const Point c = circleCentre();
  const double r = circleRadius();
  KPGradientToolView::strokeTwice(context,
                                  plat::graphics::Path::ellipseInRect({c.x - r, c.y - r, 2 * r, 2 * r}), 0.6);
  handledrawing::drawFilledHandle(context, c, kKnobRadius);
}
