#pragma once

// Targeted adjust's view: draws the target circle over the canvas and lets
// one finger move it (from inside its rim or within 18 points of its centre)
// or resize it (from farther out), two fingers pan it and a pinch scale it.
// A tap (a touch lifted after at most 7 moves) toggles canvas mode, in which
// nothing is drawn, the canvas under the view pans and zooms, and the
// touches that still reach the view only count towards the next tap.
//
// Each dictionary carries the circle (store values) and
// "targetedAdjustUpdatingTarget": 1 while a touch or gesture is under way
// outside canvas mode. A gesture counts as under way from its start until it
// ends, is cancelled or fails. A 0.3 s timer publishes again while the view
// lives.

#include <memory>

#include "colortools/KPColorToolView.h"
#include "platform/ui/GestureRecognizer.h"

namespace plat {
class Timer;
namespace graphics {
class GraphicsContext;
}
namespace ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
}  // namespace ui
}  // namespace plat

class KPTargetedAdjustView : public KPColorToolView, public plat::ui::GestureRecognizerDelegate {
 public:
  static constexpr double kCenterGrab = 18;
  static constexpr int kTapMoves = 7;
  static constexpr double kRefreshInterval = 0.3;
  static constexpr double kCenterDot = 8;
  enum Action : int { kMove = 1, kResize = 2 };

  ~KPTargetedAdjustView() override;

  void enableZoom(bool enable) override;
  bool canvasMode() const { return mCanvasMode; }
  int getActionAtPoint(plat::Point point) const;
  void scale(plat::ui::PinchGestureRecognizer& pinch);
  void move(plat::ui::PanGestureRecognizer& pan);
  void updateHighResPreview();
  // Takes the pinch and the two-finger pan off the view and drops them.
  void removeGestureRecognizers();

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer& other) override;

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

  int touchCount() const { return mTouchCount; }
  int gestureCount() const { return mGestureCount; }
  const std::shared_ptr<plat::ui::PinchGestureRecognizer>& pinchRecognizer() const { return mPinch; }
  const std::shared_ptr<plat::ui::PanGestureRecognizer>& panRecognizer() const { return mPan; }

 protected:
  explicit KPTargetedAdjustView(plat::Rect frame);
  void didMake() override;
  void layoutSubviews() override;
  plat::Value::Dictionary extraParams() const override;

 private:
  void setupGestureRecognizers();
  // The circle's centre in the view and its radius in points.
  plat::Point centerOnScreen() const;
  static double screenWidth();
  void storeCenterOnScreen(plat::Point center);
  void gestureFinished();
  void drawCircleOnContext(plat::graphics::GraphicsContext& context, plat::Point at, double radius) const;
  void drawFilledCircleOnContext(plat::graphics::GraphicsContext& context, plat::Point at,
                                 double radius) const;

  plat::Point mLastLocation;
  int mAction = kMove;
  int mTouchCount = 0;
  int mGestureCount = 0;
  int mMoveCount = 0;
  bool mCanvasMode = false;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> mPinch;
  std::shared_ptr<plat::ui::PanGestureRecognizer> mPan;
  float mLastScale = 1;
  plat::Point mLastTranslation;
  std::shared_ptr<plat::Timer> mTimer;
};
