#pragma once

// Zoom blur's canvas view: a knob at the blur's centre and a ring of radius
// sampleDist x the on-screen image width around it. One finger moves the
// centre (on or inside the ring, or within 18 points of the centre) or
// resizes the ring (outside it); a pinch scales the ring, a two-finger pan
// moves the centre. A tap (all fingers lifted after at most 7 moves)
// toggles zoom mode, in which nothing is drawn or edited and the canvas
// under the view pans and zooms. A 0.3 s timer republishes; releasing the
// view resets the store's MotionRadial group.

#include <memory>

#include "features/KPToolView.h"
#include "platform/ui/GestureRecognizer.h"

namespace plat {
class Timer;
}  // namespace plat

namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
}  // namespace plat::ui

class KPMotionRadialView : public KPToolView, public plat::ui::GestureRecognizerDelegate {
 public:
  enum Action : int { kMoveCentre = 1, kResizeRing = 2 };
  static constexpr double kKnobRadius = 8;
  static constexpr double kCentreGrab = 18;
  static constexpr int kTapMoves = 7;
  static constexpr double kHighResInterval = 0.3;

  ~KPMotionRadialView() override;

  // The centre and the ring's radius in view coordinates; the on-screen
  // image width.
  plat::Point centreInView() const;
  double ringRadius() const;
  double imageWidthOnScreen() const;

  int getActionAtPoint(plat::Point point) const;
  void enableZoom(bool enable) override;
  bool zoomEnabled() const { return mZoomEnabled; }
  void publishParams() override;
  void updateHighResPreview();
  void scale(plat::ui::PinchGestureRecognizer& pinch);
  void move(plat::ui::PanGestureRecognizer& pan);
  void removeGestureRecognizers();
  void scrollViewZoomed() override { setNeedsDisplay(); }
  const std::shared_ptr<plat::Timer>& highResTimer() const { return mUpdateHighResolutionTimer; }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer& other) override;

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

  const std::shared_ptr<plat::ui::PinchGestureRecognizer>& pinchRecognizer() const {
    return pinchRecognizer_;
  }
  const std::shared_ptr<plat::ui::PanGestureRecognizer>& panRecognizer() const { return mPanRecognizer; }

 protected:
  explicit KPMotionRadialView(plat::Rect frame);
  void didMake() override;
  void layoutSubviews() override;

 private:
  void setupGestureRecognizers();
  // Stores the centre given in view coordinates.
  void storeCentre(plat::Point centre);
  void finishTouch();

  plat::Point mLastLocation;
  int mActionType = kMoveCentre;
  int mTouchCount = 0;
  int mNumMoves = 0;
  bool mZoomEnabled = false;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> pinchRecognizer_;
  std::shared_ptr<plat::ui::PanGestureRecognizer> mPanRecognizer;
  float mLastScale = 1;
  plat::Point mLastTransPoint;
  std::shared_ptr<plat::Timer> mUpdateHighResolutionTimer;
};
