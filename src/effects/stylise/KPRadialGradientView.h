#pragma once

// The radial gradient's canvas view: the ellipse (rotated by the store's
// angle and the layer's) with a handle at the middle of each side. One
// finger on a handle turns the ellipse about its centre and sets that
// axis's full length to twice the distance from the centre; elsewhere it
// moves the ellipse. A pinch scales both axes, a rotation turns it, a
// two-finger pan moves it. A tap (all fingers lifted after at most 7 moves)
// toggles zoom mode, in which nothing is drawn or edited and the canvas
// under the view pans and zooms.

#include <memory>

#include "effects/stylise/KPGradientToolView.h"
#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
}  // namespace plat::ui

class KPRadialGradientView : public KPGradientToolView, public plat::ui::GestureRecognizerDelegate {
 public:
  // Handles: 1 top, 2 left, 3 bottom, 4 right middle of the ellipse's box;
  // 0 the body.
  static constexpr double kHandleGrab = 30;
  static constexpr int kTapMoves = 7;

  ~KPRadialGradientView() override;

  // The ellipse's box in view coordinates, without rotation.
  plat::Rect getEllipseRect() const;
  plat::Point getPointForTypeUseRotation(int type, bool useRotation) const;
  int getTouchType(plat::Point point) const;
  // The ellipse's centre in view coordinates.
  plat::Point ellipseCenterInView() const;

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
  explicit KPRadialGradientView(plat::Rect frame);
  void didMake() override;
  void layoutSubviews() override;
  void addShapeParams(plat::Value::Dictionary& params) const override;

 private:
  void setupGestureRecognizers();
  // Stores the box's size (from its view size) and the centre (a view point).
  void storeEllipse(plat::Rect box, plat::Point center);

  bool mZoomEnabled = false;
  int mTouchCount = 0;
  int mMoveCount = 0;
  int mTouchType = 0;
  float mStartAngle = 0;
  plat::Point mStartPoint;
  plat::Point mPivot;
  plat::Point mLastPoint;
  float mLastScale = 1;
  float mLastRotation = 0;
  plat::Point mLastTranslation;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> mPinch;
  std::shared_ptr<plat::ui::RotationGestureRecognizer> mRotation;
  std::shared_ptr<plat::ui::PanGestureRecognizer> mPan;
};
