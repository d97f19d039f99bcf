#pragma once

// The "Lights" canvas view: the light's placement drawn as a circle over the
// layer. A pinch sizes it (the store scale stays within kMinScale..kMaxScale),
// a rotation turns it, a pan (one or two fingers) moves it. A tap (all
// fingers lifted after at most kTapMoves moves) toggles zoom mode, in which
// nothing is drawn and the canvas under the view pans and zooms. Publishes
// every light-overlay value of the store; releasing it resets that group.

#include <memory>

#include "colortools/KPColorToolView.h"
#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
}  // namespace plat::ui

class KPLightOverlayView : public KPColorToolView, public plat::ui::GestureRecognizerDelegate {
 public:
  static constexpr float kMinScale = 0.1f;
  static constexpr float kMaxScale = 3.5f;
  static constexpr int kTapMoves = 7;

  ~KPLightOverlayView() override;

  // The placement circle in view coordinates, before the layer's turn.
  plat::Point circleCenter() const;
  double circleDiameter() const;

  void enableZoom(bool enable) override;
  bool zoomEnabled() const { return mZoomEnabled; }
  void scale(plat::ui::PinchGestureRecognizer& pinch);
  void rotate(plat::ui::RotationGestureRecognizer& rotation);
  void move(plat::ui::PanGestureRecognizer& pan);
  void removeGestureRecognizers();
  void scrollViewZoomed() override { setNeedsDisplay(); }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer& other) override;

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

  const std::shared_ptr<plat::ui::PinchGestureRecognizer>& pinchRecognizer() const { return mPinch; }
  const std::shared_ptr<plat::ui::RotationGestureRecognizer>& rotationRecognizer() const { return mRotation; }
  const std::shared_ptr<plat::ui::PanGestureRecognizer>& panRecognizer() const { return mPan; }

 protected:
  explicit KPLightOverlayView(plat::Rect frame);
  void didMake() override;
  void layoutSubviews() override;

 private:
  void setupGestureRecognizers();

  bool mZoomEnabled = false;
  int mTouchCount = 0;
  int mNumMoves = 0;
  plat::Point mLastPoint;
  float mLastScale = 1;
  float mLastRotation = 0;
  plat::Point mLastTransPoint;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> mPinch;
  std::shared_ptr<plat::ui::RotationGestureRecognizer> mRotation;
  std::shared_ptr<plat::ui::PanGestureRecognizer> mPan;
};
