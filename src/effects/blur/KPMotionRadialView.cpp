/*
 * Lets the user move the blur's centre and resize its ring on the canvas. Centre and radius live
 * in the store in layer terms and are converted to view points on each use, so the handles follow
 * the layer without cached geometry. A touch picks its action once and keeps it for the drag, with
 * high resolution off until the gesture ends. A repeating timer also republishes the current
 * values.
 */
#include "effects/blur/KPMotionRadialView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZWeakTimer.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "uikit/KPHandleDrawing.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

KPMotionRadialView::KPMotionRadialView(plat::Rect frame)
    : KPCanvasHandleView({.together = Together::kUnlessOtherIsPan}, frame) {}

// The timer is stopped before the reset so that it does not go on firing for a view that is gone.
KPMotionRadialView::~KPMotionRadialView() {
  if (mUpdateHighResolutionTimer) mUpdateHighResolutionTimer->invalidate();
  store()->resetMotionRadial();
}

// The timer needs a shared pointer to the view, which does not exist yet inside the constructor.
void KPMotionRadialView::didMake() {
  KPCanvasHandleView::didMake();
  mUpdateHighResolutionTimer = oZWeakTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
      kHighResInterval, std::static_pointer_cast<KPMotionRadialView>(shared_from_this()),
      &KPMotionRadialView::updateHighResPreview, plat::Value(), true);
}

Point KPMotionRadialView::centreInView() const {
  const Point c{store()->motionRadialCenterX(), store()->motionRadialCenterY()};
  // If the conversion fails, the layer point itself is returned unconverted.
  return KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(c).value_or(c);
}

double KPMotionRadialView::imageWidthOnScreen() const {
  return KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen().size.width;
}

// The stored distance is a fraction of the image's width: 0.25 on an image 800 points wide gives a
// radius of 200.
double KPMotionRadialView::ringRadius() const {
  return imageWidthOnScreen() * store()->motionRadialSampleDist();
}

// Resizing needs a touch both outside the ring and at least kCentreGrab from the centre, so the
// centre stays easy to grab when the ring is tiny or zero.
int KPMotionRadialView::getActionAtPoint(Point point) const {
  const double d = distance(point, centreInView());
  return d > ringRadius() && d >= kCentreGrab ? kResizeRing : kMoveCentre;
}

void KPMotionRadialView::storeCentre(Point centre) {
  const auto layerPoint =
      KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint(centre);
  // A point that cannot be mapped to the layer leaves the stored centre unchanged.
  if (!layerPoint) return;
  store()->setMotionRadialCenterX(float(layerPoint->x));
  store()->setMotionRadialCenterY(float(layerPoint->y));
}

void KPMotionRadialView::publishParams() {
  plat::Value::Dictionary extra;
  extra.set("motionRadialIsForeground", plat::Value(store()->motionRadialIsForeground() ? 1.0 : 0.0));
  publishStoreKeys({"motionRadialCenterX", "motionRadialCenterY", "motionRadialSampleDist",
                    "motionRadialSampleStrength", "motionRadialIsSpin", "motionRadialUseHighRes"},
                   extra);
}

void KPMotionRadialView::updateHighResPreview() {
  publishParams();
}

void KPMotionRadialView::touchBegan(Point point) {
  store()->setMotionRadialUseHighRes(false);
  mActionType = getActionAtPoint(point);
}

void KPMotionRadialView::touchMoved(Point from, Point to) {
  const Point c = centreInView();
  if (mActionType == kResizeRing) {
    const double w = imageWidthOnScreen();
    // The radius changes by how much further the finger is from the centre, so the ring does not
    // jump to the finger. With a radius of 200, moving from 250 to 280 away gives 230, stored as
    // 0.2875 for a width of 800. Zero is the floor.
    const double radius = std::max(0.0, ringRadius() + distance(to, c) - distance(from, c));
    if (w > 0) store()->setMotionRadialSampleDist(float(radius / w));
  } else {
    storeCentre({c.x + to.x - from.x, c.y + to.y - from.y});
  }
  setNeedsDisplay();
  store()->setFinalChange(false);
  publishParams();
}

// The flag is ignored: however the touches finish, the current values are made final.
void KPMotionRadialView::touchesFinished(bool) {
  setNeedsDisplay();
  gestureChanged(true);
}

void KPMotionRadialView::gestureChanged(bool isFinal) {
  // Set before the base class handles the change, so anything it sends on already carries the
  // right quality.
  store()->setMotionRadialUseHighRes(isFinal);
  KPCanvasHandleView::gestureChanged(isFinal);
}

void KPMotionRadialView::scaleBy(float factor) {
  store()->setMotionRadialSampleDist(store()->motionRadialSampleDist() * factor);
}

void KPMotionRadialView::moveFromTo(Point from, Point to) {
  const Point c = centreInView();
  // Subtracting from minus to shifts the centre along with the gesture: from 100 to 130 moves it
  // by +30.
  storeCentre({c.x - double(float(from.x - to.x)), c.y - double(float(from.y - to.y))});
}

void KPMotionRadialView::draw(plat::graphics::GraphicsContext& context) {
  // The handles are hidden while zooming is enabled.
  if (zoomEnabled()) return;
  const Point c = centreInView();
  handledrawing::drawFilledHandle(context, c, kKnobRadius);
  const double r = ringRadius();
  KPGradientToolView::strokeTwice(context,
                                  plat::graphics::Path::ellipseInRect({c.x - r, c.y - r, 2 * r, 2 * r}), 0.6);
}
