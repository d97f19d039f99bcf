/*
 * Lets fingers reshape the current layer's quadrilateral and publishes the result for rendering.
 * The lasting state is mQuad.coordinates, in layer fractions; mQuad.vertices are view points
 * derived from it. An edit first refreshes the vertices, changes them, then calls updateParams,
 * which turns them back into coordinates and clip-space parameters before publishWithFinalChange
 * hands them on. Skipping updateParams would lose the edit at the next conversion, since draw and
 * layout also rebuild the vertices. One-finger edits pass through touchMoved, two-finger steps end
 * in gestureChanged, and two timers run the loupe beside them.
 */
#include "effects/blur/KPFreeTransformView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "effects/blur/KPFreeTransformFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPHandleDrawing.h"
#include "uikit/oZMagnifierView.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

std::shared_ptr<plat::ui::View> editorView() {
  const auto controller = oZUtility::topMostController();
  return controller ? controller->view() : nullptr;
}

// A line of the overlay: black at half the alpha under white at the alpha.
void drawLine(plat::graphics::GraphicsContext& context, Point from, Point to, double alpha) {
  using plat::graphics::Color;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  plat::graphics::Path path;
  path.moveTo(from);
  path.lineTo(to);
  // The black stroke is half a point wider than the white one, so a quarter point shows on each
  // side as an outline.
  context.setStrokeColor(Color::black(alpha / 2));
  context.setLineWidth(1.5);
  context.stroke(path);
  context.setStrokeColor(Color::white(alpha));
  context.setLineWidth(1);
  context.stroke(path);
}

}  // namespace

KPFreeTransformView::KPFreeTransformView(plat::Rect frame)
    : KPCanvasHandleView({.rotation = true, .tapMoves = 0}, frame), mStore(store()) {}

// The weak pointer taken at construction is used here, so nothing is reset when the store has
// already gone.
KPFreeTransformView::~KPFreeTransformView() {
  stopLoupe();
  removeGestureRecognizers();
  if (const auto settings = mStore.lock()) settings->resetFreeTransform();
}

// The coordinates are fractions of the layer, so they outlive a change of layout; the view points
// do not and are derived again.
void KPFreeTransformView::layoutSubviews() {
  KPCanvasHandleView::layoutSubviews();
  convertToViewVertices();
}

void KPFreeTransformView::updateParams() {
  convertToTextureVertices();
  mParams = mQuad.clipParams();
}

// The first corner found may lie at exactly 30 points; a later one must be strictly nearer to
// replace it. With corners at 12 and 12 points the first keeps the grab.
int KPFreeTransformView::getVertexAtPoint(Point p) const {
  int nearest = -1;
  float best = float(kGrabDistance);
  for (size_t k = 0; k < mQuad.vertices.size(); ++k) {
    const float d = std::hypot(float(mQuad.vertices[k].x - p.x), float(mQuad.vertices[k].y - p.y));
    if (d <= best && (nearest < 0 || d < best)) nearest = int(k), best = d;
  }
  return nearest;
}

// Rounds the position to whole cells, then maps it back to the view. With 9 cells over an image
// from x = 0 to 900, x = 410 gives 4.1, so k = 4 and the crossing is at 400; at a matching y the
// distance is 10, under 15, and the point snaps. No grid or an empty image returns the point
// unchanged.
Point KPFreeTransformView::getSnappedPoint(Point p) {
  const int32_t g = store()->freeTransformGridSize();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const plat::Rect r = ui ? ui->getImageRectOnScreen() : plat::Rect{};
  if (g <= 0 || !(r.size.width > 0) || !(r.size.height > 0)) {
    mSnapped = false;
    return p;
  }
  const int k = int(std::round(float(g * (p.x - r.origin.x) / r.size.width)));
  const int m = int(std::round(float(g * (p.y - r.origin.y) / r.size.height)));
  const Point q{r.origin.x + r.size.width * k / g, r.origin.y + r.size.height * m / g};
  if (std::hypot(q.x - p.x, q.y - p.y) >= kSnapDistance) {
    mSnapped = false;
    return p;
  }
  // Leaving a crossing clears mSnapped, so coming back to the same one gives a haptic again, while
  // moving about within its reach does not.
  if (!mSnapped || k != lastGridX || m != lastGridY) {
    mImpactGenerator.impactOccurred();
    lastGridX = k, lastGridY = m;
  }
  mSnapped = true;
  return q;
}

void KPFreeTransformView::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  KPCanvasHandleView::touchesBeganWithEvent(touches, event);
  if (touches.empty()) return;
  convertToViewVertices();
  mLastTouchPoint = touches.front()->locationInView(this);
  mMovingVertex = getVertexAtPoint(mLastTouchPoint);
  if (mMovingVertex < 0) mActionType = getActionAtPoint(mLastTouchPoint);
  if (mActionType == kMoveQuad) setNeedsDisplay();
  if (mLoupeGlassTimer) mLoupeGlassTimer->invalidate();
  mLoupeGlassTimer.reset();
  if (touchCount() == 1 && mMovingVertex >= 0) {
    // The timer holds the view weakly, so a pending loupe does not keep a closed view alive.
    const std::weak_ptr<KPFreeTransformView> weak =
        std::static_pointer_cast<KPFreeTransformView>(shared_from_this());
    const std::shared_ptr<plat::ui::Touch> touch = touches.front();
    mLoupeGlassTimer = plat::Timer::scheduled(kLoupeDelay, false, [weak, touch](plat::Timer&) {
      if (const auto self = weak.lock()) self->setupMagnifyingGlassAt(touch);
    });
  }
}

void KPFreeTransformView::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  // Set before the base class handles the event, so a touchMoved called from there sees this
  // event's count of fingers and not the last one's.
  mOtherTouchesDown = event.allTouches().size() > 1;
  KPCanvasHandleView::touchesMovedWithEvent(touches, event);
}

void KPFreeTransformView::touchMoved(Point, Point t) {
  if (const auto& loupe = mLoupe.view(); loupe && !mLoupe.hidden())
    if (const auto host = editorView()) loupe->setTouchPoint(host->convertPointFromView(t, this));
  // Raised even when another finger blocks the edit, because the loupe still has to follow the
  // touch; updateLoup lowers it.
  loupNeedsUpdate = true;
  if (mOtherTouchesDown) return;

  const Point s = getSnappedPoint(t);
  convertToViewVertices();
  const Corners saved = mQuad.vertices;
  if (mMovingVertex >= 0) {
    mQuad.vertices[size_t(mMovingVertex)] = s;
  } else {
    // The step runs between snapped positions, so no drift builds up. From 100, a finger at 108
    // that snaps to 110 moves the corners by 10; going on to 130 without a snap moves them by 20,
    // 30 in total.
    for (Point& v : mQuad.vertices)
      v = {v.x + float(s.x - mLastTouchPoint.x), v.y + float(s.y - mLastTouchPoint.y)};
  }
  const auto& [tl, tr, br, bl] = mQuad.vertices;
  if (!oZUtility::isPolygonConvexY1X2Y2X3Y3X4Y4(tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y))
    mQuad.vertices = saved;
  mLastTouchPoint = s;
  updateParams();
  publishWithFinalChange(false);
}

void KPFreeTransformView::touchesFinished(bool cancelled) {
  stopLoupe();
  if (!cancelled) publishWithFinalChange(true);
}

// The flag has to be in the store before publishParams, which reads it to decide whether the time
// limit applies.
void KPFreeTransformView::publishWithFinalChange(bool final) {
  store()->setFinalChange(final);
  publishParams();
  setNeedsDisplay();
}

void KPFreeTransformView::gestureChanged(bool isFinal) {
  updateParams();
  publishWithFinalChange(isFinal);
}

// This point stays the pivot for all later scaleBy and rotateFromTo steps until another gesture
// begins.
void KPFreeTransformView::centredGestureBegan(const plat::ui::GestureRecognizer& gesture) {
  mGestureCenter = gesture.locationInView(this);
}

// Changes only the view points; gestureChanged later writes them back to the coordinates through
// updateParams.
void KPFreeTransformView::moveFromTo(Point from, Point to) {
  convertToViewVertices();
  for (Point& v : mQuad.vertices) v = {v.x + float(to.x - from.x), v.y + float(to.y - from.y)};
}

void KPFreeTransformView::scaleBy(float factor) {
  convertToViewVertices();
  for (Point& v : mQuad.vertices) v = oZUtility::scalePointFromPointWithScale(v, mGestureCenter, factor);
}

void KPFreeTransformView::rotateFromTo(float from, float to) {
  convertToViewVertices();
  for (Point& v : mQuad.vertices)
    v = oZUtility::rotatePointWithMidPointWithAngle(v, mGestureCenter, to - from);
}

void KPFreeTransformView::publishParams() {
  const auto settings = store();
  // The clock is in seconds, the limit about 14.3 ms: a change 10 ms after the last publication is
  // dropped unless final. Nothing is lost, as mParams already holds it for the next one, and a
  // reset request stays pending.
  if (!settings->finalChange() && (clockNow() - mLastPublishTime) * 1000 < kPublishIntervalMs) return;
  if (settings->freeTransformReset()) {
    settings->setFreeTransformReset(false);
    mQuad.coordinates = KPLayerQuad::kRestCorners;
    convertToViewVertices();
    updateParams();
    setNeedsDisplay();
  }
  plat::Value::Dictionary corners;
  corners.set(KPFreeTransformFilter::kParamsKey, mParams.toValue());
  publishStoreKeys({}, corners);
}

// A null timer means the touch ended or a new one began before the delay ran out, so no loupe is
// shown. The refresh timer is started only if the loupe really appeared and none is running.
void KPFreeTransformView::setupMagnifyingGlassAt(const std::shared_ptr<plat::ui::Touch>& touch) {
  if (!mLoupeGlassTimer) return;
  mLoupeGlassTimer.reset();
  mLoupe.showAtTouch(touch);
  if (mLoupe.hidden() || mLoupUpdateTimer) return;
  const std::weak_ptr<KPFreeTransformView> weak =
      std::static_pointer_cast<KPFreeTransformView>(shared_from_this());
  mLoupUpdateTimer = plat::Timer::scheduled(kLoupeRefresh, true, [weak](plat::Timer&) {
    if (const auto self = weak.lock()) self->updateLoup();
  });
}

void KPFreeTransformView::updateLoup() {
  if (!loupNeedsUpdate) return;
  if (const auto& loupe = mLoupe.view()) loupe->updateScreen();
  loupNeedsUpdate = false;
}

// Clearing both pointers matters as well: setupMagnifyingGlassAt starts no refresh while
// mLoupUpdateTimer is set.
void KPFreeTransformView::stopLoupe() {
  for (auto* timer : {&mLoupeGlassTimer, &mLoupUpdateTimer}) {
    if (*timer) (*timer)->invalidate();
    timer->reset();
  }
  mLoupe.hideAnimated();
}

void KPFreeTransformView::draw(plat::graphics::GraphicsContext& context) {
  if (zoomEnabled()) return;
  convertToViewVertices();
  const Corners& v = mQuad.vertices;
  for (size_t k = 0; k < v.size(); ++k) drawLine(context, v[k], v[(k + 1) % v.size()], 1);
  const int32_t g = store()->freeTransformGridSize();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (g > 0 && ui) {
    const plat::Rect r = ui->getImageRectOnScreen();
    // Includes both borders, so 9 cells give 10 lines each way.
    for (int k = 0; k <= g; ++k) {
      const double x = r.origin.x + r.size.width * k / g, y = r.origin.y + r.size.height * k / g;
      drawLine(context, {x, r.origin.y}, {x, r.origin.y + r.size.height}, kGridAlpha);
      drawLine(context, {r.origin.x, y}, {r.origin.x + r.size.width, y}, kGridAlpha);
    }
  }
  for (const Point& corner : v) handledrawing::drawFilledHandle(context, corner, kHandleRadius);
}
