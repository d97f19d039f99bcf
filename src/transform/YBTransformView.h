#pragma once

// The on-canvas gizmo that places one object: a transparent view over the
// canvas drawing the object's box as a turned rectangle with grips. One
// finger drags the box, resizes it at corners 1-3, turns it at the four side
// grips or asks for the next right angle at corner 0; two fingers pinch,
// turn and pan it. Taps, double taps and long presses are reported too.
//
// The placement is held in view terms (the reference rectangle is the
// view's bounds) and as four vertices: 0 top-left, 1 top-right, 2
// bottom-right, 3 bottom-left of the unrotated box, turned about their mean.
// Hosts load and read placements in canvas terms through the bound
// rectangle (the canvas as shown, in whole points). Distances, angles and
// trigonometry run in single precision so results match to the point.
//
// Apart from the current layer's opacity and mode (copied when a placement
// is read back) and the edition (taps), the view knows no document: every
// change goes to the delegate. Main thread only.

#include <array>
#include <memory>

#include "document/oZBlendInfo.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"
#include "platform/ui/FeedbackGenerator.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
}  // namespace plat::ui
class YBTransformViewDelegate;

class YBTransformView : public plat::ui::View, public plat::ui::GestureRecognizerDelegate {
 public:
  using Vertices = std::array<plat::Point, 4>;

  static constexpr float kMinSize = 10;
  static constexpr float kGripHitDistance = 30;
  static constexpr float kRotateGripDistance = 20;
  static constexpr double kLongPressDelay = 0.8;
  static constexpr double kTapReportDelay = 0.2;
  static constexpr double kDoubleTapMilliseconds = 350;
  static constexpr float kDoubleTapDistance = 20;
  static constexpr float kTapDistance = 2;
  static constexpr int64_t kTapMaxMoves = 9;
  static constexpr int64_t kLongPressMaxMoves = 4;
  static constexpr float kSnapGuideTolerance = 0.1f;
  static constexpr int kNoGrip = -1;

  ~YBTransformView() override;

  std::shared_ptr<YBTransformViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<YBTransformViewDelegate>& delegate) { delegate_ = delegate; }

  bool hideSizeControls = false;
  bool hideFrame = false;
  bool snapToEdges = false;
  // Any value but 0 locks the box's proportions during a corner drag.
  float aspectRatio = 0;
  bool isDirty = false;
  bool longPressInvoked = false;

  // --- loading and reading
  const oZBlendInfo& blendInfo() const { return blendInfo_; }
  void setBlendInfo(const oZBlendInfo& info);
  // `boundRect` is the canvas at zoom 1 in the view's coordinates.
  void setBlendInfoBoundRectContentOffsetZoomScale(const oZBlendInfo& info, const plat::Rect& boundRect,
                                                   plat::Point contentOffset, float zoomScale);
  // The placement in canvas terms, with the current layer's alpha and mode.
  oZBlendInfo getBlendInfoContentOffsetZoomScale(const plat::Rect& boundRect, plat::Point contentOffset,
                                                 float zoomScale);
  oZBlendInfo getInternalBlendInfo(const oZBlendInfo& info, const plat::Rect& boundRect,
                                   plat::Point contentOffset, float zoomScale);
  oZBlendInfo getExternalBlendInfo(const oZBlendInfo& info, const plat::Rect& boundRect,
                                   plat::Point contentOffset, float zoomScale) const;
  // The canvas as shown: scaled by the zoom about its centre, shifted by the
  // content offset, cut to whole points.
  static plat::Rect boundRect(const plat::Rect& canvasRect, plat::Point contentOffset, float zoomScale);
  void resetTouches();
  void positionFrame();

  // --- geometry, in the view's coordinates
  static float distanceOfPointFromPoint(plat::Point a, plat::Point b);
  static plat::Point rotatePoint(plat::Point point, plat::Point center, float angle);
  static plat::Point scalePoint(plat::Point point, plat::Point center, float factor);
  static float angleOfVertex(plat::Point center, plat::Point p, plat::Point q);
  // Target of a grip-0 release in radians.
  static float rightAngleTarget(float angle);
  static bool isNumberIsAbout(float a, float b) { return std::abs(a - b) < 0.01f; }

  const Vertices& vertices() const { return vertices_; }
  void setVertices(const Vertices& vertices) { vertices_ = vertices; }
  plat::Rect viewBounds() const { return viewBounds_; }
  plat::Rect lastBoundRect() const { return lastBoundRect_; }
  int movingVertex() const { return movingVertex_; }
  plat::Point lastTouchPoint() const { return lastTouchPoint_; }
  bool isOnGrip() const { return movingVertex_ != kNoGrip; }
  int touchCount() const { return touchCount_; }

  int getVertexAtPoint(plat::Point point) const;
  std::array<plat::Point, 4> getRotatePoints() const;
  void moveVertexToPoint(int vertex, plat::Point point);
  void moveFrame(plat::Size shift);
  void limitVerticesToMinFromCenter(plat::Point center);
  void limitVerticesToMaxFromCenter(plat::Point center);
  float getMinSize() const { return kMinSize; }
  float getMaxSize() const;
  void snapFrameToEdge();
  // Signed shift per axis onto the nearest edge or centre line of the last
  // bound rectangle.
  plat::Size getSnapDistanceFrom(plat::Point point) const;
  void convertBlendInfoToVertices();
  void convertVerticesToBlendInfo();
  void rotateOrthogonal();

  // --- UIKit-style plumbing
  void setFrame(const plat::Rect& frame) override;
  void layoutSubviews() override;
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& recognizer, plat::ui::GestureRecognizer& other) override;
  void removeGestureRecognizers();

  void longHold();
  void fireViewTappedEvent();

 protected:
  explicit YBTransformView(plat::Rect frame = {});
  void didMake() override;

 private:
  void scale(plat::ui::PinchGestureRecognizer& recognizer);
  void rotate(plat::ui::RotationGestureRecognizer& recognizer);
  void move(plat::ui::PanGestureRecognizer& recognizer);
  // Shared end of the three gestures; `changed` is false when one was
  // cancelled or failed.
  void endGesture(bool changed);
  void gestureStepped();
  void cancelTimer(std::shared_ptr<plat::Timer>& timer);
  void touchEnded(const plat::ui::TouchList& touches, const plat::ui::Event& event);
  bool isGestureEnd(plat::ui::GestureState state) const;
  std::array<bool, 10> snapFlags() const;
  void drawSnaps(plat::graphics::GraphicsContext& context) const;
  void drawFrame(plat::graphics::GraphicsContext& context) const;
  void drawBitmap(plat::graphics::GraphicsContext& context, const std::optional<plat::graphics::Image>& image,
                  plat::Point point) const;
  plat::Point center() const;

  std::weak_ptr<YBTransformViewDelegate> delegate_;
  oZBlendInfo blendInfo_;
  Vertices vertices_{};
  plat::Rect viewBounds_;
  plat::Rect lastBoundRect_;
  int movingVertex_ = kNoGrip;
  plat::Point lastTouchPoint_;
  plat::Point beginLocation_;
  plat::Point endLocation_;
  double lastTouchTime_ = 0;
  int64_t moveCount_ = 0;
  int touchCount_ = 0;
  int64_t numberOfTouches_ = 0;
  bool ignoreTouch_ = false;
  plat::Point gestureCenter_;
  float lastRotation_ = 0;
  float lastScale_ = 1;
  plat::Point lastTransPoint_;
  std::shared_ptr<plat::Timer> tapTimer_;
  std::shared_ptr<plat::Timer> tapHoldTimer_;
  plat::ui::TouchList tapTouches_;
  std::optional<plat::ui::Event> tapEvent_;
  std::array<bool, 10> currentSnaps_{};
  std::shared_ptr<plat::ui::PinchGestureRecognizer> pinchRecognizer_;
  std::shared_ptr<plat::ui::RotationGestureRecognizer> rotationRecognizer_;
  std::shared_ptr<plat::ui::PanGestureRecognizer> panRecognizer_;
  std::optional<plat::graphics::Image> rotateBitmap_;
  std::array<std::optional<plat::graphics::Image>, 4> cornerBitmaps_;
  plat::ui::FeedbackGenerator impactGenerator_{plat::ui::ImpactFeedbackStyle::Light};
};
