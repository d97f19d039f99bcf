/*
 * Turns pans, pinches and programmatic requests into changes of the bounds' origin and the zooming
 * view's transform. Offset changes made here go through applyOffset, which moves the indicators
 * and then tells the subclass hook and the delegate. Timed movement lives in a single Motion that
 * animateTo creates and step advances on a repeating timer; stopMotion discards both. A released
 * drag either glides at its own velocity or animates to a target, and a glide that crosses an edge
 * becomes an animation back inside.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Timer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewAnimator.h"

namespace plat::ui {

namespace {

// Both the timer's interval and the time step handed to step(), so motions advance by ticks, not
// by measured time: late ticks make them run slower.
constexpr double kFrame = 1.0 / 60;
constexpr double kIndicatorThickness = 3;
constexpr double kIndicatorMinimumLength = 20;
// How far past the edge a drag moves the content, per point of drag.
constexpr double kRubberBand = 0.5;

Point lerp(Point a, Point b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double easeOut(double t) {
  return ViewAnimator::curveValue(AnimationCurve::EaseOut, t);
}

}  // namespace

// The movement in progress. A Glide is driven by velocity; an Animate eases from `from` to `to`
// over `duration`, along with the scale when one is set. A glide is turned into an Animate in
// place when it ends.
struct ScrollView::Motion {
  enum class Kind { Glide, Animate } kind = Kind::Glide;
  Point velocity;
  Point from;
  Point to;
  // Set together with toScale: step() reads this one as soon as it finds the other.
  std::optional<double> fromScale;
  std::optional<double> toScale;
  double elapsed = 0;
  double duration = 0;
  bool reportsScrollingEnd = false;
};

ScrollView::ScrollView(Rect frame) : View(frame) {
  setClipsToBounds(true);
}

ScrollView::~ScrollView() {
  // The timer's callback holds a raw `this`, so the timer must not go on firing after the view is
  // gone.
  if (timer_) timer_->invalidate();
}

void ScrollView::ensureGestures() {
  // pan_ doubles as the mark that setup has run. It is assigned before the recognizers and
  // indicators are added, so a nested call returns here.
  if (pan_) return;
  std::weak_ptr<View> weakSelf = weak_from_this();
  // Without an owning shared pointer, as during construction, setup is put off until the next call
  // from didMoveToSuperview, layoutSubviews or a recognizer getter.
  if (weakSelf.expired()) return;
  pan_ = GestureRecognizer::make<PanGestureRecognizer>(
      [this](GestureRecognizer& r) { handlePan(static_cast<PanGestureRecognizer&>(r)); });
  pinch_ = GestureRecognizer::make<PinchGestureRecognizer>(
      [this](GestureRecognizer& r) { handlePinch(static_cast<PinchGestureRecognizer&>(r)); });
  // Applies a setScrollEnabled call made before the recognizer existed. The flag governs panning
  // alone; pinching does not depend on it.
  pan_->setEnabled(scrollEnabled_);
  addGestureRecognizer(pan_);
  addGestureRecognizer(pinch_);
  for (auto* indicator : {&horizontalIndicator_, &verticalIndicator_}) {
    *indicator = View::make<View>();
    (*indicator)->setBackgroundColor(graphics::Color::black(0.35));
    (*indicator)->setCornerRadius(kIndicatorThickness / 2);
    (*indicator)->setHidden(true);
    (*indicator)->setUserInteractionEnabled(false);
    addSubview(*indicator);
  }
}

std::shared_ptr<PanGestureRecognizer> ScrollView::panGestureRecognizer() {
  ensureGestures();
  return pan_;
}

std::shared_ptr<PinchGestureRecognizer> ScrollView::pinchGestureRecognizer() {
  ensureGestures();
  return pinch_;
}

void ScrollView::didMoveToSuperview() {
  ensureGestures();
}

void ScrollView::layoutSubviews() {
  ensureGestures();
  // Indicators stay above the content.
  if (horizontalIndicator_) bringSubviewToFront(horizontalIndicator_);
  if (verticalIndicator_) bringSubviewToFront(verticalIndicator_);
  updateIndicators();
}

void ScrollView::setContentSize(Size size) {
  // Negative lengths become 0. The offset is not adjusted, even if it now lies beyond the new
  // maximum.
  contentSize_ = {std::max(0.0, size.width), std::max(0.0, size.height)};
  setNeedsLayout();
}

void ScrollView::setContentInset(EdgeInsets inset) {
  contentInset_ = inset;
  setNeedsLayout();
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  if (pan_) pan_->setEnabled(enabled);
}

Point ScrollView::minimumContentOffset() const {
  // A top inset of 20 gives a minimum y of -20, which rests the content's top 20 points below the
  // top of the view.
  return {-contentInset_.left, -contentInset_.top};
}

Point ScrollView::maximumContentOffset() const {
  const Point minimum = minimumContentOffset();
  const Size size = bounds().size;
  // Content 1000 high with a bottom inset of 30 in a view 600 high gives 430. Content that fits
  // would give less than the minimum, so the maximum is raised to it; std::clamp needs that order.
  return {std::max(minimum.x, contentSize_.width + contentInset_.right - size.width),
          std::max(minimum.y, contentSize_.height + contentInset_.bottom - size.height)};
}

bool ScrollView::canScrollHorizontally() const {
  // With alwaysBounce set, an axis without any scroll range still follows a drag, rubber-banding
  // from its single resting offset.
  return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

bool ScrollView::canScrollVertically() const {
  return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

Point ScrollView::clampedOffset(Point offset) const {
  const Point minimum = minimumContentOffset();
  const Point maximum = maximumContentOffset();
  return {std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)};
}

Point ScrollView::rubberBanded(Point offset) const {
  const Point clamped = clampedOffset(offset);
  if (!bounces_) return clamped;
  // With a maximum of 430, a drag asking for 530 lands at 430 + 100 * 0.5 = 480. Inside the range
  // the excess is 0 and the offset passes unchanged.
  return {clamped.x + (offset.x - clamped.x) * kRubberBand, clamped.y + (offset.y - clamped.y) * kRubberBand};
}

void ScrollView::setContentOffset(Point offset) {
  // Offsets past the edges are accepted here. A running motion is not stopped either: an animation
  // overwrites this offset at its next step, while a glide carries on from it.
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
  applyOffset(offset);
}

void ScrollView::applyOffset(Point offset) {
  // An unchanged offset notifies no one, which also ends the recursion when a delegate sets the
  // same offset again from scrollViewDidScroll. The bounds change first, so the hook and the
  // delegate see the new offset.
  if (offset == contentOffset()) return;
  setBounds({offset, bounds().size});
  updateIndicators();
  contentOffsetDidChange();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffsetAnimated(Point offset, bool animated) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
  stopMotion();
  if (!animated) {
    applyOffset(offset);
    return;
  }
  // Only this path ends with scrollViewDidEndScrollingAnimation; the immediate one reports just
  // the scroll.
  animateTo(offset, std::nullopt, kAnimationDuration, true);
}

void ScrollView::scrollRectToVisibleAnimated(const Rect& rect, bool animated) {
  const Size size = bounds().size;
  Point offset = contentOffset();
  if (rect.minX() < offset.x) offset.x = rect.minX();
  // With offset 0 and width 600, a rectangle from 700 to 800 gives min(700, 200) = 200, aligning
  // its right edge. One from 100 to 900 is too wide to fit and gives min(100, 300) = 100, so its
  // left edge wins.
  if (rect.maxX() > offset.x + size.width) offset.x = std::min(rect.minX(), rect.maxX() - size.width);
  if (rect.minY() < offset.y) offset.y = rect.minY();
  if (rect.maxY() > offset.y + size.height) offset.y = std::min(rect.minY(), rect.maxY() - size.height);
  setContentOffsetAnimated(clampedOffset(offset), animated);
}

// Abandons the motion without telling the delegate that it ended. It destroys *motion_ and clears
// decelerating_ and zoomBouncing_, so callers set those flags after this call and copy what they
// still need before it.
void ScrollView::stopMotion() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  motion_.reset();
  decelerating_ = false;
  zoomBouncing_ = false;
  showIndicators(false);
}

// Motions step once a frame on the main run loop.
void ScrollView::animateTo(Point offset, std::optional<double> scale, double duration,
                           bool reportsScrollingEnd) {
  // Replaces any motion without reporting its end. A timer already running is kept and drives the
  // new motion from its next tick.
  motion_ = std::make_unique<Motion>();
  motion_->kind = Motion::Kind::Animate;
  motion_->from = contentOffset();
  motion_->to = offset;
  if (scale) {
    motion_->fromScale = zoomScale_;
    motion_->toScale = scale;
  }
  motion_->duration = duration;
  motion_->reportsScrollingEnd = reportsScrollingEnd;
  showIndicators(true);
  if (timer_) return;
  std::weak_ptr<View> weakSelf = weak_from_this();
  timer_ = Timer::scheduled(kFrame, true, [this, weakSelf](Timer& timer) {
    // Checked before `this` is touched, since the callback may outlast the view.
    if (weakSelf.expired()) {
      timer.invalidate();
      return;
    }
    step(kFrame);
  });
}

void ScrollView::beginGlide(Point velocity) {
  // Borrows animateTo to create the motion, show the indicators and start the timer, then turns
  // the motion into a glide. The zero duration plays no part while it glides.
  animateTo(contentOffset(), std::nullopt, 0, false);
  motion_->kind = Motion::Kind::Glide;
  motion_->velocity = velocity;
}

void ScrollView::step(double dt) {
  if (!motion_) return;
  Motion& motion = *motion_;
  if (motion.kind == Motion::Kind::Glide) {
    // The rate is per millisecond, so it is raised to the step's length in milliseconds. At 0.998
    // a 1/60 s step keeps about 0.967 of the velocity: 1000 points per second drops to 967 and
    // moves the content about 16 points.
    const double keep = std::pow(decelerationRate_, dt * 1000);
    motion.velocity = {motion.velocity.x * keep, motion.velocity.y * keep};
    const Point next{contentOffset().x + motion.velocity.x * dt, contentOffset().y + motion.velocity.y * dt};
    const Point clamped = clampedOffset(next);
    const bool outside = clamped != next;
    const bool resting = std::hypot(motion.velocity.x, motion.velocity.y) < kRestVelocity;
    // When bouncing, the glide may overshoot the edge by this one step, and the branch below then
    // springs back. Otherwise it stops exactly at the edge.
    applyOffset(bounces_ ? next : clamped);
    if (outside || resting) {
      if (contentOffset() != clampedOffset(contentOffset())) {
        // Springs back inside the edges.
        motion.kind = Motion::Kind::Animate;
        motion.from = contentOffset();
        motion.to = clampedOffset(contentOffset());
        motion.elapsed = 0;
        motion.duration = kAnimationDuration;
        // decelerating_ stays set during the spring, so scrollViewDidEndDecelerating is sent only
        // once the content is back inside.
        return;
      }
      // A glide that ends within the edges becomes a zero-length animation in place, so the code
      // below finishes it in this same tick without moving it.
      motion.duration = 0;
      motion.kind = Motion::Kind::Animate;
      motion.from = motion.to = contentOffset();
    } else {
      return;
    }
  }
  motion.elapsed += dt;
  const double t = motion.duration > 0 ? std::min(1.0, motion.elapsed / motion.duration) : 1;
  const double eased = easeOut(t);
  if (motion.toScale) {
    const double scale = *motion.fromScale + (*motion.toScale - *motion.fromScale) * eased;
    // Must come before applyOffset, whose indicator update reads the content size set here. The
    // anchor has no effect, as applyZoom leaves the offset alone while an animated zoom runs.
    applyZoom(scale, {});
  }
  applyOffset(lerp(motion.from, motion.to, eased));
  if (t < 1) return;

  // Copied out because stopMotion destroys the motion and clears the flags. The delegate is called
  // last, so a motion it starts from a callback is not torn down here.
  const bool reportsScrollingEnd = motion.reportsScrollingEnd;
  const bool zoomed = motion.toScale.has_value();
  const bool wasDecelerating = decelerating_;
  const bool wasZoomBouncing = zoomBouncing_;
  stopMotion();
  auto d = delegate();
  if (!d) return;
  if (zoomed && wasZoomBouncing)
    d->scrollViewDidEndZoomingWithViewAtScale(*this, zoomingView().get(), zoomScale_);
  if (wasDecelerating) d->scrollViewDidEndDecelerating(*this);
  if (reportsScrollingEnd) d->scrollViewDidEndScrollingAnimation(*this);
}

// The nearest page, or the next one the way a flick went.
Point ScrollView::pagedTarget(Point offset, Point velocity) const {
  constexpr double kFlick = 300;
  const Size page = bounds().size;
  auto axis = [](double value, double length, double speed) {
    if (length <= 0) return value;
    // With pages 400 long, an offset of 500 is index 1.25. A slow release rounds to page 1, while
    // a forward flick takes max(1, 1 + 1) = 2 and so 800. A backward flick from 700 (1.75, rounded
    // to 2) takes min(2, 2 - 1) = 1 and so 400.
    double index = std::round(value / length);
    if (speed > kFlick) index = std::max(index, std::floor(value / length) + 1);
    if (speed < -kFlick) index = std::min(index, std::ceil(value / length) - 1);
    return index * length;
  };
  // Clamping lets a last, partial page rest at the maximum offset instead of at a multiple of the
  // page length.
  return clampedOffset({axis(offset.x, page.width, velocity.x), axis(offset.y, page.height, velocity.y)});
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
  const Point translation = pan.translationInView(this);
  switch (pan.state()) {
    case GestureState::Began:
      stopMotion();
      dragStartOffset_ = contentOffset();
      tracking_ = dragging_ = true;
      showIndicators(true);
      if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
      [[fallthrough]];
    case GestureState::Changed: {
      // Each update starts again from the offset at the drag's beginning and the whole
      // translation, so the rubber band's halving does not compound. The offset moves against the
      // finger: dragging down 10 points lowers y by 10.
      Point desired = dragStartOffset_;
      if (canScrollHorizontally()) desired.x -= translation.x;
      if (canScrollVertically()) desired.y -= translation.y;
      applyOffset(rubberBanded(desired));
      break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
      tracking_ = dragging_ = false;
      // A cancelled pan has no velocity, so it settles where it is, unless paging or an edge pulls
      // it elsewhere.
      Point velocity = pan.state() == GestureState::Ended ? pan.velocityInView(this) : Point{};
      velocity = {canScrollHorizontally() ? -velocity.x : 0, canScrollVertically() ? -velocity.y : 0};
      // Where an undisturbed glide would stop.
      const double reach = decelerationRate_ / (1 - decelerationRate_) / 1000;
      // reach sums the velocity kept over successive milliseconds, r / (1 - r), in seconds. At
      // 0.998 it is 0.499, so 1000 points per second travels about 499 points. It is an estimate:
      // the real glide moves in whole frames and stops at kRestVelocity, a little short of this.
      const Point glideEnd{contentOffset().x + velocity.x * reach, contentOffset().y + velocity.y * reach};
      const Point natural = pagingEnabled_ ? pagedTarget(contentOffset(), velocity) : clampedOffset(glideEnd);
      Point target = natural;
      auto d = delegate();
      // The delegate may rewrite target through the reference, and its value is used without
      // clamping. Comparing it with natural below reveals a change.
      if (d) d->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*this, velocity, target);
      const bool decelerate = target != contentOffset();
      if (d) d->scrollViewDidEndDraggingWillDecelerate(*this, decelerate);
      if (!decelerate) {
        showIndicators(false);
        break;
      }
      if (d) d->scrollViewWillBeginDecelerating(*this);
      // A glide can only follow its own velocity. Paging, a target the delegate changed or a start
      // beyond the edges needs an animation to a definite point.
      if (pagingEnabled_ || target != natural || contentOffset() != clampedOffset(contentOffset())) {
        animateTo(target, std::nullopt, kAnimationDuration, false);
      } else {
        beginGlide(velocity);
      }
      // Lets step() report the end of deceleration; stopMotion clears it if a new drag interrupts.
      decelerating_ = true;
      break;
    }
    default:
      break;
  }
}

std::shared_ptr<View> ScrollView::zoomingView() {
  auto d = delegate();
  return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void ScrollView::setMinimumZoomScale(double scale) {
  // Unusable values leave the old limit in place, and the current zoom is not adjusted. Keep the
  // minimum no larger than the maximum, as std::clamp in the zoom methods requires.
  if (std::isfinite(scale) && scale > 0) minimumZoomScale_ = scale;
}

void ScrollView::setMaximumZoomScale(double scale) {
  if (std::isfinite(scale) && scale > 0) maximumZoomScale_ = scale;
}

// Scales the zooming view about its top-left in content space, keeping the
// content point under `anchorInBounds` (relative to the visible top-left)
// where it was.
void ScrollView::applyZoom(double scale, Point anchorInBounds) {
  auto view = zoomingView();
  if (!view || !std::isfinite(scale) || scale <= 0) return;
  const double old = zoomScale_;
  const Point offset = contentOffset();
  // The content point under the anchor, at scale 1. With offset 100, anchor 50 and a zoom from 1
  // to 2, that point is 150, and the new offset 150 * 2 - 50 = 250 keeps it 50 points from the
  // visible edge.
  const Point anchored{(offset.x + anchorInBounds.x) / old, (offset.y + anchorInBounds.y) / old};
  zoomScale_ = scale;
  const Size size = view->bounds().size;
  ViewAnimator::performWithoutAnimation([&] {
    // Scaling works about the view's centre, so the centre moves too, to keep the top-left at the
    // content's origin: a view 200 wide at scale 2 is centred at 200 and spans 0 to 400.
    view->setTransform(AffineTransform::scaling(scale, scale));
    view->setCenter({size.width * scale / 2, size.height * scale / 2});
  });
  contentSize_ = {size.width * scale, size.height * scale};
  // An animated zoom has its offset set by step(), and anchoring here as well would pull against
  // it.
  if (!motion_ || !motion_->toScale) {
    applyOffset({anchored.x * scale - anchorInBounds.x, anchored.y * scale - anchorInBounds.y});
  }
  if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale) {
  setZoomScaleAnimated(scale, false);
}

void ScrollView::setZoomScaleAnimated(double scale, bool animated) {
  if (!std::isfinite(scale)) return;
  const double clamped = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
  const Size size = bounds().size;
  const Point centre{(contentOffset().x + size.width / 2) / zoomScale_,
                     (contentOffset().y + size.height / 2) / zoomScale_};
  // Expresses the scale as a rectangle around the visible centre. With width 400, offset 100 and a
  // zoom from 1 to 2, the centre is 300 and the rectangle spans 200 to 400; zoomToRectAnimated
  // turns that into 400 / 200 = 2 again.
  const Rect around{centre.x - size.width / clamped / 2, centre.y - size.height / clamped / 2,
                    size.width / clamped, size.height / clamped};
  zoomToRectAnimated(around, animated);
}

void ScrollView::zoomToRectAnimated(const Rect& rect, bool animated) {
  auto view = zoomingView();
  if (!view || rect.width() <= 0 || rect.height() <= 0) return;
  const Size size = bounds().size;
  // The smaller ratio keeps the whole rectangle visible when its proportions differ from the
  // view's, unless the minimum scale forces a closer view.
  const double scale = std::clamp(std::min(size.width / rect.width(), size.height / rect.height()),
                                  minimumZoomScale_, maximumZoomScale_);
  // The offset that centres the rectangle at the new scale, inside the content then.
  const Size zoomedContent{view->bounds().width() * scale, view->bounds().height() * scale};
  const Point minimum = minimumContentOffset();
  // maximumContentOffset() would use the content size at the present scale, so the limit is worked
  // out for the size after zooming.
  const Point maximum{std::max(minimum.x, zoomedContent.width + contentInset_.right - size.width),
                      std::max(minimum.y, zoomedContent.height + contentInset_.bottom - size.height)};
  const Point target{std::clamp(rect.midX() * scale - size.width / 2, minimum.x, maximum.x),
                     std::clamp(rect.midY() * scale - size.height / 2, minimum.y, maximum.y)};
  stopMotion();
  if (auto d = delegate()) d->scrollViewWillBeginZoomingWithView(*this, view.get());
  if (!animated) {
    applyZoom(scale, {});
    applyOffset(target);
    if (auto d = delegate()) d->scrollViewDidEndZoomingWithViewAtScale(*this, view.get(), zoomScale_);
    return;
  }
  animateTo(target, scale, kAnimationDuration, true);
  // Set after stopMotion has cleared it. Without it step() would not send
  // scrollViewDidEndZoomingWithViewAtScale when the animation finishes.
  zoomBouncing_ = true;
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch) {
  auto view = zoomingView();
  if (!view) return;
  const Point location = pinch.locationInView(this);
  // Locations in this view include the bounds' origin; subtracting it gives the distance from the
  // visible top-left that applyZoom expects.
  const Point anchor{location.x - contentOffset().x, location.y - contentOffset().y};
  switch (pinch.state()) {
    case GestureState::Began:
      stopMotion();
      zooming_ = true;
      pinchStartScale_ = zoomScale_;
      if (auto d = delegate()) d->scrollViewWillBeginZoomingWithView(*this, view.get());
      [[fallthrough]];
    case GestureState::Changed: {
      double scale = pinchStartScale_ * pinch.scale();
      // Past the limits the scale gives way slowly when bouncing.
      if (scale > maximumZoomScale_) {
        // With a maximum of 3, a pinch asking for 6 gives 3 * 2^0.3, about 3.69. At the limit
        // itself the factor is 1, so the scale does not jump there.
        scale =
            bouncesZoom_ ? maximumZoomScale_ * std::pow(scale / maximumZoomScale_, 0.3) : maximumZoomScale_;
      } else if (scale < minimumZoomScale_) {
        scale =
            bouncesZoom_ ? minimumZoomScale_ * std::pow(scale / minimumZoomScale_, 0.3) : minimumZoomScale_;
      }
      applyZoom(scale, anchor);
      break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
      zooming_ = false;
      const double settled = std::clamp(zoomScale_, minimumZoomScale_, maximumZoomScale_);
      // A scale past its limits or an offset outside the edges is animated back around the visible
      // centre, and the end of zooming is then reported by step(). Otherwise it is reported at
      // once.
      if (settled != zoomScale_ || contentOffset() != clampedOffset(contentOffset())) {
        const Size size = bounds().size;
        const Point centre{(contentOffset().x + size.width / 2) / zoomScale_,
                           (contentOffset().y + size.height / 2) / zoomScale_};
        zoomToRectAnimated({centre.x - size.width / settled / 2, centre.y - size.height / settled / 2,
                            size.width / settled, size.height / settled},
                           true);
        // Settling after a pinch is not a requested scroll, so scrollViewDidEndScrollingAnimation
        // is held back.
        motion_->reportsScrollingEnd = false;
      } else if (auto d = delegate()) {
        d->scrollViewDidEndZoomingWithViewAtScale(*this, view.get(), zoomScale_);
      }
      break;
    }
    default:
      break;
  }
}

void ScrollView::showIndicators(bool shown) {
  if (horizontalIndicator_)
    horizontalIndicator_->setHidden(!shown || !showsHorizontal_ || !canScrollHorizontally());
  if (verticalIndicator_) verticalIndicator_->setHidden(!shown || !showsVertical_ || !canScrollVertically());
  updateIndicators();
}

void ScrollView::updateIndicators() {
  if (!horizontalIndicator_) return;
  // The indicators are subviews and move with the content, so their frames are offset by the
  // bounds' origin and must be placed again whenever it changes.
  const Rect visible = bounds();
  auto place = [](double offset, double visibleLength, double contentLength) {
    const double total = std::max(contentLength, visibleLength);
    // For 400 visible of 1600, the length is 400 * 400 / 1600 = 100, leaving 300 of travel. Offset
    // 600 of a span of 1200 puts it halfway, at 150. Offsets past the edges hold it at the end.
    const double length =
        std::max(kIndicatorMinimumLength, visibleLength * visibleLength / std::max(total, 1.0));
    const double travel = std::max(0.0, visibleLength - length);
    // At least 1, so content that fits does not divide by zero.
    const double span = std::max(1.0, total - visibleLength);
    return std::pair{std::clamp(offset / span, 0.0, 1.0) * travel, length};
  };
  ViewAnimator::performWithoutAnimation([&] {
    const auto [x, width] = place(visible.x(), visible.width(), contentSize_.width);
    horizontalIndicator_->setFrame({visible.x() + x, visible.maxY() - kIndicatorThickness - 2,
                                    std::min(width, visible.width()), kIndicatorThickness});
    const auto [y, height] = place(visible.y(), visible.height(), contentSize_.height);
    verticalIndicator_->setFrame({visible.maxX() - kIndicatorThickness - 2, visible.y() + y,
                                  kIndicatorThickness, std::min(height, visible.height())});
  });
}

}  // namespace plat::ui
