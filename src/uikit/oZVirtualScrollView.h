#pragma once

// The transparent gesture layer over the canvas. It never moves a view: it
// keeps a virtual zoom scale and content offset (the displacement of the
// content's centre from the view's centre, in view points), changes them by
// pinch and pan, toggles between the fit and a close-up on a double tap, and
// reports every change to its delegate, which renders the canvas to match.
// Zoom 1 means the content fitted to the full view along the side that limits
// it inside the margins. Every raw touch goes on to the target view (the tool
// in use), so tools and zoom gestures share one surface.
//
// Reports while a gesture runs are at least 10 ms apart; the end of a
// gesture is always reported. Each layout pass returns to the fit silently
// and makes the recognisers anew. Times come from the main run loop's clock.
// Main thread only.

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
}  // namespace plat::ui

class oZVirtualScrollViewDelegate;

class oZVirtualScrollView : public plat::ui::View, public plat::ui::GestureRecognizerDelegate {
 public:
  static constexpr float kMaximumZoom = 330;
  static constexpr float kCloseUpZoom = 8;
  static constexpr double kDoubleTapMilliseconds = 350;

  ~oZVirtualScrollView() override;

  std::shared_ptr<oZVirtualScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<oZVirtualScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // The published state, current after every gesture step.
  float zoomScale() const { return zoomScale_; }
  plat::Point contentOffset() const { return contentOffset_; }
  std::shared_ptr<plat::ui::View> targetView() const { return targetView_.lock(); }
  void setTargetView(std::weak_ptr<plat::ui::View> view) { targetView_ = std::move(view); }
  bool enableSingleTouchPan() const { return enableSingleTouchPan_; }
  // Applies to the pan recogniser at once and to those of later layouts.
  void setEnableSingleTouchPan(bool enable);

  void resetZoomAnimated(bool animated);
  // The fit, or 1 and (0, 0) before the first one.
  float getOneZoomScale() const;
  plat::Point getOneZoomContentOffset() const;
  // Computes the fit for content of this size inside the margins (left,
  // right, top, bottom) and makes it current; reports nothing.
  void resetZoomWithContentSizeAndMargins(plat::Size contentSize, float left, float right, float top,
                                          float bottom);
  // The close-up about a point of this view; reports nothing.
  void zoomInto(plat::Point point);
  void setupGestureRecognizers();
  void removeGestureRecognizers();
  void fireZoomEvent();

  void scale(plat::ui::PinchGestureRecognizer& recognizer);
  void move(plat::ui::PanGestureRecognizer& recognizer);
  static plat::Point scalePointFromPointWithScale(plat::Point point, plat::Point center, float scale);

  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& recognizer, plat::ui::GestureRecognizer& other) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  // For tests: recognisers between began and ended.
  int gestureCount() const { return mGestureCount; }

 protected:
  explicit oZVirtualScrollView(plat::Rect frame = {});
  void layoutSubviews() override;

 private:
  void setCurrent(float zoom, plat::Point offset);
  void moveContentCenter(plat::Point center);
  void doubleTapAt(plat::Point point);
  plat::Point halfViewSize() const { return {mViewSize.width / 2, mViewSize.height / 2}; }

  std::weak_ptr<oZVirtualScrollViewDelegate> delegate_;
  float zoomScale_ = 0;
  plat::Point contentOffset_;
  std::weak_ptr<plat::ui::View> targetView_;
  bool enableSingleTouchPan_ = true;

  float mZoomScale = 0;
  plat::Point mContentOffset;
  plat::Point mScrollViewCenter;
  plat::Size mViewSize;
  plat::Point gestureCenter;
  float lastScale = 1;
  plat::Point lastTransPoint;
  float mInternalZoom = 1;
  plat::Point mInternalContentOffset;
  bool mInternalZoomSet = false;
  int mGestureCount = 0;
  // Long ago, so that neither the first report nor the first touch end is
  // taken as following a previous one.
  double mLastEventTime;
  double mMinEventInterval = 10;
  double mLastTouchTime;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> pinchRecognizer;
  std::shared_ptr<plat::ui::PanGestureRecognizer> panRecognizer;
};
