/*
 * Turns pinches, pans and double taps into a zoom scale and a content offset, and reports them to
 * the delegate. Gestures change the working values mZoomScale, mContentOffset and
 * mScrollViewCenter; fireZoomEvent then copies them to zoomScale_ and contentOffset_ before
 * telling the delegate. mGestureCount decides whether that report is an interim or a final one.
 * The fit set by resetZoomWithContentSizeAndMargins is the resting state to which a layout pass,
 * and a double tap away from it, return.
 */
#include "uikit/oZVirtualScrollView.h"

#include <limits>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "uikit/oZVirtualScrollViewDelegate.h"

using plat::Point;
using plat::ui::GestureState;

namespace {

// In seconds; callers multiply differences by 1000 to compare them with limits in milliseconds.
double now() {
  return plat::RunLoop::main().clock()->now();
}

bool isCancelledOrFailed(GestureState state) {
  return state == GestureState::Cancelled || state == GestureState::Failed;
}

Point plus(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}

Point minus(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}

}  // namespace

// The two times start at minus infinity, so the first interim event is not held back and the first
// tap cannot pass for the second half of a double tap.
oZVirtualScrollView::oZVirtualScrollView(plat::Rect frame)
    : View(frame),
      mLastEventTime(-std::numeric_limits<double>::infinity()),
      mLastTouchTime(-std::numeric_limits<double>::infinity()) {
  setMultipleTouchEnabled(true);
  setBackgroundColor(plat::graphics::Color{0, 0, 0.4, 0});
  setOpaque(false);
  setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
}

oZVirtualScrollView::~oZVirtualScrollView() {
  removeGestureRecognizers();
}

// Each layout pass returns to the fit and replaces the recognisers, which ends a gesture under
// way. They are set up here and not in the constructor, because setupGestureRecognizers needs
// shared_from_this.
void oZVirtualScrollView::layoutSubviews() {
  mViewSize = bounds().size;
  resetZoomAnimated(false);
  removeGestureRecognizers();
  setupGestureRecognizers();
}

void oZVirtualScrollView::setEnableSingleTouchPan(bool enable) {
  enableSingleTouchPan_ = enable;
  if (panRecognizer) panRecognizer->setMinimumNumberOfTouches(enable ? 1 : 2);
}

// Until a fit has been worked out from a content size, the resting state is zoom 1 at offset zero.
float oZVirtualScrollView::getOneZoomScale() const {
  return mInternalZoomSet ? mInternalZoom : 1.0f;
}

Point oZVirtualScrollView::getOneZoomContentOffset() const {
  return mInternalZoomSet ? mInternalContentOffset : Point{};
}

// Sets working and reported values together, so nothing is left for fireZoomEvent to publish. The
// centre is kept equal to the offset plus half the view size, the relation moveContentCenter uses
// in reverse.
void oZVirtualScrollView::setCurrent(float zoom, Point offset) {
  zoomScale_ = mZoomScale = zoom;
  contentOffset_ = mContentOffset = offset;
  mScrollViewCenter = plus(offset, halfViewSize());
}

// Changes working values only; the reported offset follows at the next fireZoomEvent.
void oZVirtualScrollView::moveContentCenter(Point center) {
  mScrollViewCenter = center;
  mContentOffset = minus(center, halfViewSize());
}

// The new values are in place before the delegate is asked to animate, so the old ones are saved
// first and handed over as the starting point.
void oZVirtualScrollView::resetZoomAnimated(bool animated) {
  const float fromZoom = zoomScale_;
  const Point fromOffset = contentOffset_;
  setCurrent(getOneZoomScale(), getOneZoomContentOffset());
  gestureCenter = {};
  if (!animated) return;
  if (auto listener = delegate()) {
    listener->animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(
        *this, fromZoom, fromOffset, zoomScale_, contentOffset_);
  }
}

// Finds the zoom at which the content fills the area inside the margins along its tighter side. In
// a 400 by 600 view with left 40, right 0, top 50 and bottom 50, the area is 360 by 500, aspect
// 0.72; square content is wider than that, so the zoom is 360 / 400 = 0.9. The offset is half the
// difference of opposite margins, here 20 across and 0 down. The content height and the view's
// sides are divisors and must not be zero.
void oZVirtualScrollView::resetZoomWithContentSizeAndMargins(plat::Size contentSize, float left, float right,
                                                             float top, float bottom) {
  const double width = bounds().width();
  const double height = bounds().height();
  mViewSize = {width, height};
  const auto contentAspect = static_cast<float>(contentSize.width / contentSize.height);
  const auto areaAspect = static_cast<float>((width - left - right) / (height - top - bottom));
  const auto byWidth = static_cast<float>((width - left - right) / width);
  const auto byHeight = static_cast<float>((height - top - bottom) / height);
  if (contentAspect > areaAspect) {
    mInternalZoom = byWidth;
  } else if (contentAspect < areaAspect) {
    mInternalZoom = byHeight;
  } else {
    mInternalZoom = std::min(byWidth, byHeight);
  }
  mInternalContentOffset = {(left - right) / 2.0, (top - bottom) / 2.0};
  mInternalZoomSet = true;
  setCurrent(mInternalZoom, mInternalContentOffset);
}

// The offset grows with the tap's distance from the middle of the view: a tap at the middle gives
// zero, and one 100 points to its left gives 100 * kCloseUpZoom across.
void oZVirtualScrollView::zoomInto(Point point) {
  resetZoomAnimated(false);
  const Point half = halfViewSize();
  setCurrent(kCloseUpZoom, {kCloseUpZoom * (half.x - point.x), kCloseUpZoom * (half.y - point.y)});
}

// The handlers hold the view weakly, since the view owns the recognisers and a strong reference
// would keep both alive.
void oZVirtualScrollView::setupGestureRecognizers() {
  const auto self = std::static_pointer_cast<oZVirtualScrollView>(shared_from_this());
  const std::weak_ptr<oZVirtualScrollView> weakSelf = self;
  pinchRecognizer =
      plat::ui::GestureRecognizer::make<plat::ui::PinchGestureRecognizer>([weakSelf](auto& recognizer) {
        if (auto view = weakSelf.lock())
          view->scale(static_cast<plat::ui::PinchGestureRecognizer&>(recognizer));
      });
  panRecognizer =
      plat::ui::GestureRecognizer::make<plat::ui::PanGestureRecognizer>([weakSelf](auto& recognizer) {
        if (auto view = weakSelf.lock()) view->move(static_cast<plat::ui::PanGestureRecognizer&>(recognizer));
      });
  panRecognizer->setMinimumNumberOfTouches(enableSingleTouchPan_ ? 1 : 2);
  panRecognizer->setMaximumNumberOfTouches(2);
  pinchRecognizer->setDelegate(self);
  panRecognizer->setDelegate(self);
  addGestureRecognizer(pinchRecognizer);
  addGestureRecognizer(panRecognizer);
}

// Both pointers are still null on the first layout pass, hence the checks.
void oZVirtualScrollView::removeGestureRecognizers() {
  if (pinchRecognizer) removeGestureRecognizer(pinchRecognizer);
  if (panRecognizer) removeGestureRecognizer(panRecognizer);
  pinchRecognizer.reset();
  panRecognizer.reset();
  // Recognisers dropped mid-gesture never report their end; without this the
  // count would stay up and no later gesture could end in zoomChanged.
  mGestureCount = 0;
  lastScale = 1;
}

// Answers yes for any recogniser but a pan, so the pinch agrees to run beside the pan.
bool oZVirtualScrollView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& recognizer, plat::ui::GestureRecognizer&) {
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&recognizer) == nullptr;
}

// The reported values are updated even when the event is held back. With a pinch and a pan both
// running the count is 2; the first to end leaves 1 and gives an interim event, the second leaves
// 0 and gives zoomChanged, which is not subject to the minimum interval.
void oZVirtualScrollView::fireZoomEvent() {
  zoomScale_ = mZoomScale;
  contentOffset_ = mContentOffset;
  const auto listener = delegate();
  if (mGestureCount != 0) {
    const double time = now();
    if ((time - mLastEventTime) * 1000 < mMinEventInterval) return;
    mLastEventTime = time;
    if (listener) listener->zoomChanging(*this);
    return;
  }
  if (listener) listener->zoomChanged(*this);
}

void oZVirtualScrollView::scale(plat::ui::PinchGestureRecognizer& recognizer) {
  const GestureState state = recognizer.state();
  if (state == GestureState::Began) {
    gestureCenter = recognizer.locationInView(this);
    lastScale = 1;
    ++mGestureCount;
  }
  if (state == GestureState::Ended) {
    lastScale = 1;
    --mGestureCount;
  } else if (isCancelledOrFailed(state)) {
    lastScale = 1;
    mGestureCount = 0;
  } else {
    const auto s = static_cast<float>(recognizer.scale());
    const float factor = 1 + (s - lastScale);
    const float zoom = mZoomScale * factor;
    // Above the limit the step is dropped, not clamped; a step that would
    // turn the zoom to zero or negative (a far jump of the desktop's pinch
    // drag) is dropped the same way.
    if (zoom > 0 && zoom <= kMaximumZoom) {
      mZoomScale = zoom;
      // Scales the centre about the pinch point by the same factor, so the content under the
      // fingers stays there.
      moveContentCenter(scalePointFromPointWithScale(mScrollViewCenter, gestureCenter, factor));
    }
    // Stored for dropped steps too, so a later step does not make up for them.
    lastScale = s;
  }
  fireZoomEvent();
}

// The translation is a running total, so each step applies only the difference from
// lastTransPoint: totals of 10 and then 25 move the content by 10 and 15. The beginning merely
// records the starting point and sends no event.
void oZVirtualScrollView::move(plat::ui::PanGestureRecognizer& recognizer) {
  const GestureState state = recognizer.state();
  const Point t = recognizer.translationInView(this);
  switch (state) {
    case GestureState::Began:
      lastTransPoint = t;
      ++mGestureCount;
      return;
    case GestureState::Ended:
      --mGestureCount;
      break;
    case GestureState::Cancelled:
    case GestureState::Failed:
      lastScale = 1;
      mGestureCount = 0;
      break;
    default: {
      const Point d{static_cast<float>(t.x - lastTransPoint.x), static_cast<float>(t.y - lastTransPoint.y)};
      // A pinch running at the same time scales about this point, so it has to travel with the
      // content.
      gestureCenter = plus(gestureCenter, d);
      moveContentCenter(plus(mScrollViewCenter, d));
      lastTransPoint = t;
      break;
    }
  }
  fireZoomEvent();
}

Point oZVirtualScrollView::scalePointFromPointWithScale(Point point, Point center, float scale) {
  return {center.x + (point.x - center.x) * scale, center.y + (point.y - center.y) * scale};
}

void oZVirtualScrollView::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  if (auto target = targetView()) target->touchesBeganWithEvent(touches, event);
}

void oZVirtualScrollView::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  if (auto target = targetView()) target->touchesMovedWithEvent(touches, event);
}

void oZVirtualScrollView::touchesCancelledWithEvent(const plat::ui::TouchList& touches,
                                                    const plat::ui::Event& event) {
  if (auto target = targetView()) target->touchesCancelledWithEvent(touches, event);
}

// The target view gets the touch first; then two touch ends closer together than
// kDoubleTapMilliseconds count as a double tap, if the delegate agrees.
void oZVirtualScrollView::touchesEndedWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  if (auto target = targetView()) target->touchesEndedWithEvent(touches, event);
  const double time = now();
  const double gap = (time - mLastTouchTime) * 1000;
  // Stored before any return, so each touch end is measured against the one just before it.
  mLastTouchTime = time;
  if (gap >= kDoubleTapMilliseconds || touches.empty()) return;
  const auto listener = delegate();
  if (!listener || !listener->shouldDoubleTapZoom(*this)) return;
  doubleTapAt(touches.front()->locationInView(this));
}

void oZVirtualScrollView::doubleTapAt(Point point) {
  const float fromZoom = zoomScale_;
  const Point fromOffset = contentOffset_;
  const Point fit = getOneZoomContentOffset();
  // Exact comparison works here because setCurrent stored the very values these getters return.
  if (zoomScale_ == getOneZoomScale() && contentOffset_.x == fit.x && contentOffset_.y == fit.y) {
    zoomInto(point);
  } else {
    // Not animated, because the call below reports the change once for both branches.
    resetZoomAnimated(false);
  }
  if (auto listener = delegate()) {
    listener->animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(
        *this, fromZoom, fromOffset, zoomScale_, contentOffset_);
  }
}
