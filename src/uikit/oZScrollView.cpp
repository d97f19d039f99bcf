/*
 * Scrolls and zooms one child view, keeps it centred while it is small, and decides who receives
 * each touch. Offset changes pass through centredOffset, whether set by a caller or noticed
 * afterwards. The touch methods first update whether scrolling is enabled, except on cancellation,
 * then use that state and the finger count to choose between the scroll view and the views behind
 * it.
 */
#include "uikit/oZScrollView.h"

#include <cmath>

#include "platform/foundation/Timer.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

using plat::Point;
using plat::Rect;
using plat::ui::Event;
using plat::ui::Responder;
using plat::ui::TouchList;
using plat::ui::View;

oZScrollView::oZScrollView(Rect frame) : ScrollView(frame) {}

oZScrollView::oZScrollView(Rect frame, std::shared_ptr<View> child)
    : ScrollView(frame), pendingChild_(std::move(child)) {}

oZScrollView::~oZScrollView() {
  if (zoomFitTimer_) zoomFitTimer_->invalidate();
}

void oZScrollView::didMake() {
  ScrollView::didMake();
  // Waits for didMake because shared ownership of this object is not yet available in the
  // constructor; the exchange also drops the extra reference.
  if (pendingChild_) setChildView(std::exchange(pendingChild_, nullptr));
}

void oZScrollView::setChildView(const std::shared_ptr<View>& child) {
  if (child == childView_) return;
  if (childView_) childView_->removeFromSuperview();
  childView_ = child;
  if (childView_) addSubview(childView_);
  setContentOffsetAnimated({0, 0}, false);
}

// Treats each axis on its own. With zoomScale2_ at 1, a child 400 high in a view 600 high gets y =
// -100, leaving 100 points above and below; a larger child keeps the given offset.
Point oZScrollView::centredOffset(Point offset) const {
  if (!childView_) return offset;
  const auto child = childView_->frame().size;
  const auto own = bounds().size;
  if (child.height <= own.height * zoomScale2_) offset.y = -(own.height - child.height) / 2;
  if (child.width <= own.width * zoomScale2_) offset.x = -(own.width - child.width) / 2;
  return offset;
}

void oZScrollView::setContentOffset(Point offset) {
  ScrollView::setContentOffset(centredOffset(offset));
}

void oZScrollView::contentOffsetDidChange() {
  if (centring_) return;
  const auto offset = contentOffset();
  const auto centred = centredOffset(offset);
  if (centred == offset) return;
  // Setting the offset can report another change; the flag makes that nested call return at once.
  centring_ = true;
  ScrollView::setContentOffset(centred);
  centring_ = false;
}

double oZScrollView::fitZoomScale() const {
  return double(zoomMultiplier_ * shrinkMultiplier_ * zoomScale2_);
}

bool oZScrollView::isZoommedFit() const {
  // A difference of exactly the tolerance reads a hair below it in binary;
  // the margin keeps it outside.
  return std::abs(zoomScale() - fitZoomScale()) < kFitTolerance - 1e-9;
}

// A new request replaces the pending one, so only the last takes effect. Scrolling is switched off
// again when the timer fires, because touches during the delay may have enabled it.
void oZScrollView::zoomFit(bool animated) {
  setScrollEnabled(false);
  if (zoomFitTimer_) zoomFitTimer_->invalidate();
  std::weak_ptr<View> weakSelf = weak_from_this();
  zoomFitTimer_ = plat::Timer::scheduled(kZoomFitDelay, false, [weakSelf, animated](plat::Timer&) {
    auto self = std::static_pointer_cast<oZScrollView>(weakSelf.lock());
    if (!self) return;
    self->setZoomScaleAnimated(self->fitZoomScale(), animated);
    self->becomeFirstResponder();
    self->setScrollEnabled(false);
  });
}

// A single finger leaves the state as it was, and disableScroll_ wins over any number of fingers.
void oZScrollView::updateScrollingForTouchCount(size_t count) {
  if (disableScroll_)
    setScrollEnabled(false);
  else if (count >= 2)
    setScrollEnabled(true);
}

// Toggles between two states: away from the fit it returns to it, at the fit it zooms to a square
// of kCloseUpSide centred on the tap, in the child's coordinates.
void oZScrollView::zoomForDoubleTap(const Event& event) {
  if (disableDoubleTapZoom_) return;
  for (const auto& touch : event.allTouches()) {
    if (touch->tapCount() != 2) continue;
    if (!isZoommedFit()) {
      zoomFit(true);
      return;
    }
    const Point at = touch->locationInView(childView_ ? childView_.get() : this);
    const double half = kCloseUpSide / 2;
    zoomToRectAnimated({at.x - half, at.y - half, kCloseUpSide, kCloseUpSide}, true);
    return;
  }
}

// Gives the superview itself or, with passOnToSuperview_ off, the responder after it; null without
// a superview.
Responder* oZScrollView::handOnTarget() const {
  auto parent = superview();
  if (!parent) return nullptr;
  return passOnToSuperview_ ? static_cast<Responder*>(parent.get()) : parent->nextResponder();
}

void oZScrollView::touchesBeganWithEvent(const TouchList& touches, const Event& event) {
  const size_t count = event.allTouches().size();
  updateScrollingForTouchCount(count);
  zoomForDoubleTap(event);
  if (count < 2 || disableDoubleTapZoom_) {
    if (auto parent = superview()) parent->touchesBeganWithEvent(touches, event);
  } else {
    ScrollView::touchesBeganWithEvent(touches, event);
  }
  if (auto extra = passTouchEventView()) extra->touchesBeganWithEvent(touches, event);
}

void oZScrollView::touchesMovedWithEvent(const TouchList& touches, const Event& event) {
  const size_t count = event.allTouches().size();
  updateScrollingForTouchCount(count);
  if (isScrollEnabled() || count > 1) {
    ScrollView::touchesMovedWithEvent(touches, event);
  } else if (auto parent = superview()) {
    // Both the superview and its next responder get the move, whereas an end or a cancel goes to
    // just one of them.
    parent->touchesMovedWithEvent(touches, event);
    if (auto* next = parent->nextResponder()) next->touchesMovedWithEvent(touches, event);
  }
  if (auto extra = passTouchEventView()) extra->touchesMovedWithEvent(touches, event);
}

void oZScrollView::touchesEndedWithEvent(const TouchList& touches, const Event& event) {
  const size_t count = event.allTouches().size();
  // Settled before the routing below, which reads it. After a gesture with one finger, scrolling
  // stays on only if the zoom is away from the fit and passOnTouchEvents_ is off.
  if (disableScroll_)
    setScrollEnabled(false);
  else if (count > 1)
    setScrollEnabled(true);
  else
    setScrollEnabled(!isZoommedFit() && !passOnTouchEvents_);
  auto extra = passTouchEventView();
  if (isScrollEnabled() || count > 1) {
    ScrollView::touchesEndedWithEvent(touches, event);
  } else if (!extra) {
    if (auto* target = handOnTarget()) target->touchesEndedWithEvent(touches, event);
  }
  if (extra) extra->touchesEndedWithEvent(touches, event);
}

void oZScrollView::touchesCancelledWithEvent(const TouchList& touches, const Event& event) {
  if (isScrollEnabled() || event.allTouches().size() > 1) {
    ScrollView::touchesCancelledWithEvent(touches, event);
  } else if (auto* target = handOnTarget()) {
    target->touchesCancelledWithEvent(touches, event);
  }
  if (auto extra = passTouchEventView()) extra->touchesCancelledWithEvent(touches, event);
}
