#pragma once

// A scroll view hosting exactly one child that decides, touch by touch,
// whether it scrolls itself or hands the touch on: single-finger touches go
// to the superview (or the superview's next responder) so that a list on it
// can select and drag its cells, two-finger touches scroll. A child no
// larger than the view stays centred. A double tap toggles between the fit
// zoom and a close-up around the tap. Main thread only.

#include <memory>

#include "platform/ui/ScrollView.h"

namespace plat {
class Timer;
}

class oZScrollView : public plat::ui::ScrollView {
 public:
  // Half-width of the band around the fit zoom that still counts as fit.
  static constexpr double kFitTolerance = 0.0005;
  // Side of the square a double tap zooms to.
  static constexpr double kCloseUpSide = 100;
  // Delay before zoomFit applies the zoom.
  static constexpr double kZoomFitDelay = 0.1;

  ~oZScrollView() override;

  const std::shared_ptr<plat::ui::View>& childView() const { return childView_; }
  // A different view replaces the old child (removed from its superview)
  // and the offset returns to (0, 0); the same view changes nothing.
  void setChildView(const std::shared_ptr<plat::ui::View>& child);

  // Centres a child that is not larger than the view (by zoomScale2).
  void setContentOffset(plat::Point offset);

  float zoomMultiplier() const { return zoomMultiplier_; }
  void setZoomMultiplier(float value) { zoomMultiplier_ = value; }
  float shrinkMultiplier() const { return shrinkMultiplier_; }
  void setShrinkMultiplier(float value) { shrinkMultiplier_ = value; }
  float zoomScale2() const { return zoomScale2_; }
  void setZoomScale2(float value) { zoomScale2_ = value; }
  bool passOnTouchEvents() const { return passOnTouchEvents_; }
  void setPassOnTouchEvents(bool value) { passOnTouchEvents_ = value; }
  bool disableDoubleTapZoom() const { return disableDoubleTapZoom_; }
  void setDisableDoubleTapZoom(bool value) { disableDoubleTapZoom_ = value; }
  bool disableScroll() const { return disableScroll_; }
  void setDisableScroll(bool value) { disableScroll_ = value; }
  bool passOnToSuperview() const { return passOnToSuperview_; }
  void setPassOnToSuperview(bool value) { passOnToSuperview_ = value; }
  std::shared_ptr<plat::ui::View> passTouchEventView() const { return passTouchEventView_.lock(); }
  void setPassTouchEventView(const std::shared_ptr<plat::ui::View>& view) { passTouchEventView_ = view; }

  // The product of the three factors.
  double fitZoomScale() const;
  bool isZoommedFit() const;
  // Scrolling off at once; after kZoomFitDelay the fit zoom, first
  // responder, and scrolling off again.
  void zoomFit(bool animated);

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool canBecomeFirstResponder() const override { return true; }

 protected:
  explicit oZScrollView(plat::Rect frame = {});
  oZScrollView(plat::Rect frame, std::shared_ptr<plat::ui::View> child);
  void didMake() override;
  // Panning and animations move the offset too; a small child stays centred.
  void contentOffsetDidChange() override;

 private:
  plat::Point centredOffset(plat::Point offset) const;
  void updateScrollingForTouchCount(size_t count);
  void zoomForDoubleTap(const plat::ui::Event& event);
  // Where a touch that is not scrolled goes on to.
  plat::ui::Responder* handOnTarget() const;

  std::shared_ptr<plat::ui::View> childView_;
  std::shared_ptr<plat::ui::View> pendingChild_;
  float zoomMultiplier_ = 1;
  float shrinkMultiplier_ = 1;
  float zoomScale2_ = 1;
  bool passOnTouchEvents_ = false;
  bool disableDoubleTapZoom_ = false;
  bool disableScroll_ = false;
  bool passOnToSuperview_ = false;
  bool centring_ = false;
  std::weak_ptr<plat::ui::View> passTouchEventView_;
  std::shared_ptr<plat::Timer> zoomFitTimer_;
};
