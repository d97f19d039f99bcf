#pragma once

// A window onto content larger than itself. The content offset is the
// bounds' origin; panning moves it (rubber-banding past the edges when
// bouncing), lifting the finger lets it glide to rest (or to a page
// boundary when paging) and spring back inside the edges. Pinching scales
// the delegate's zooming view between the minimum and maximum scale about
// the fingers. Indicators show where the visible part lies while scrolling.
// Movements run on a frame timer of the main run loop. Main thread only.

#include <memory>
#include <optional>

#include "platform/ui/View.h"
#include "platform/ui/ViewTypes.h"

namespace plat {
class Timer;
}

namespace plat::ui {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollViewDelegate;

class ScrollView : public View {
 public:
  static constexpr double kAnimationDuration = 0.3;
  // Fraction of velocity kept per millisecond while gliding.
  static constexpr double kDecelerationRateNormal = 0.998;
  static constexpr double kDecelerationRateFast = 0.99;
  // Slower than this (points per second) a glide stops.
  static constexpr double kRestVelocity = 10;

  ~ScrollView() override;

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset);
  void setContentOffsetAnimated(Point offset, bool animated);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets inset);
  // The smallest and largest offsets the content rests at.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // Scrolls just enough to show `rect` (content coordinates).
  void scrollRectToVisibleAnimated(const Rect& rect, bool animated);

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool paging) { pagingEnabled_ = paging; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }

  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale);
  void setZoomScaleAnimated(double scale, bool animated);
  // Zooms so `rect` (in the zooming view's coordinates) fills the bounds.
  void zoomToRectAnimated(const Rect& rect, bool animated);
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale);
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale);
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }

  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isZooming() const { return zooming_; }
  bool isZoomBouncing() const { return zoomBouncing_; }

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) { delegate_ = delegate; }
  // Made on first use (with the view's shared pointer).
  std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();
  std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer();
  // The indicators (hidden while at rest).
  const std::shared_ptr<View>& horizontalScrollIndicator() const { return horizontalIndicator_; }
  const std::shared_ptr<View>& verticalScrollIndicator() const { return verticalIndicator_; }

  // Stops any glide or animation where it is.
  void stopMotion();

 protected:
  explicit ScrollView(Rect frame = {});

  void didMoveToSuperview() override;
  void layoutSubviews() override;
  // Called after every change of the content offset.
  virtual void contentOffsetDidChange() {}

 private:
  struct Motion;
  void ensureGestures();
  void handlePan(PanGestureRecognizer& pan);
  void handlePinch(PinchGestureRecognizer& pinch);
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  Point clampedOffset(Point offset) const;
  Point rubberBanded(Point offset) const;
  Point pagedTarget(Point offset, Point velocity) const;
  void beginGlide(Point velocity);
  void animateTo(Point offset, std::optional<double> scale, double duration, bool reportsScrollingEnd);
  void step(double dt);
  void applyZoom(double scale, Point anchorInBounds);
  void applyOffset(Point offset);
  void updateIndicators();
  void showIndicators(bool shown);
  std::shared_ptr<View> zoomingView();

  Size contentSize_;
  EdgeInsets contentInset_;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool pagingEnabled_ = false;
  double decelerationRate_ = kDecelerationRateNormal;
  bool showsHorizontal_ = true;
  bool showsVertical_ = true;
  double zoomScale_ = 1;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  bool bouncesZoom_ = true;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool zooming_ = false;
  bool zoomBouncing_ = false;
  Point dragStartOffset_;
  double pinchStartScale_ = 1;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<PinchGestureRecognizer> pinch_;
  std::shared_ptr<View> horizontalIndicator_;
  std::shared_ptr<View> verticalIndicator_;
  std::unique_ptr<Motion> motion_;
  std::shared_ptr<Timer> timer_;
};

}  // namespace plat::ui
