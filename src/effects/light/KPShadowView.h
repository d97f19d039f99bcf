#pragma once

// The cast shadow's canvas view: the shadow's four corners as handles over
// the canvas. One finger drags a corner (within 30 points), a side (its
// midpoint within 30 points: its two corners follow the finger's movement)
// or else the whole shadow; two fingers pinch, rotate and pan it. A single
// tap toggles, 0.2 s later, between shadow mode (the interaction host takes
// touches and the handles show) and image mode (touches reach the canvas);
// a second tap within 0.2 s in shadow mode resets the corners. The host is
// the view itself in the Kova interface and its superview otherwise.
//
// Edits change only `coordinates` and mark a render; the next display tick
// (runRenderLoop) writes the corners into the layer's parameters and renders
// the shadow once, however many touches came between two ticks.

#include <array>
#include <memory>

#include "classic/pages/KPHomeToolView.h"
#include "core/KPRenderLoop.h"
#include "document/oZBlendInfo.h"
#include "platform/ui/GestureRecognizer.h"

namespace plat {
class Timer;
}
namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
}  // namespace plat::ui

class KPShadowView : public KPHomeToolView, public plat::ui::GestureRecognizerDelegate, public KPRenderLoop {
 public:
  static constexpr double kGrabDistance = 30;
  static constexpr double kTapDelay = 0.2;
  static constexpr double kCornerRadius = 10;
  static constexpr double kSideRadius = 8;
  static constexpr double kOutlineWidth = 1.5;
  enum Task { kNothing = 0, kFirstTick = 1, kRender = 2 };
  enum Action { kNone = 0, kMoveAll = 1, kLeftSide = 3, kRightSide = 4, kTopSide = 5, kBottomSide = 6 };
  // Indices into vertices(): clockwise from the top-left.
  enum Vertex { kTL = 0, kTR = 1, kBR = 2, kBL = 3 };

  ~KPShadowView() override;

  void syncWithLayer() override;
  void resetCoordinates();
  void runRenderLoop() override;
  void paramsChanged() { mCurrentTask = kRender; }
  void viewRotatedWithFinalContentRect(plat::Rect rect);
  // Writes the corners into the layer's parameters and renders its shadow.
  void updateShadow();

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void scale(plat::ui::PinchGestureRecognizer& recognizer);
  void rotate(plat::ui::RotationGestureRecognizer& recognizer);
  void move(plat::ui::PanGestureRecognizer& recognizer);
  void doubleTap();
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& recognizer, plat::ui::GestureRecognizer& other) override;

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

  // The view that takes the canvas touches in shadow mode.
  std::shared_ptr<plat::ui::View> interactionHost();
  bool shadowMode();

  const std::array<plat::Point, 4>& vertices() const { return vertices_; }
  const std::array<plat::Point, 4>& edges() const { return edges_; }
  const std::array<float, 8>& coordinates() const { return coordinates_; }
  int movingVertex() const { return movingVertex_; }
  int actionType() const { return actionType_; }
  int currentTask() const { return mCurrentTask; }
  bool shadowEnabled() const { return shadowEnabled_; }
  const oZBlendInfo& blendInfo() const { return mBlendInfo; }
  bool tapPending() const { return mSingleTapTimer != nullptr; }
  // Renders run by display ticks since the view was made.
  int renderCount() const { return renderCount_; }
  const std::shared_ptr<plat::ui::PinchGestureRecognizer>& pinchRecognizer() const { return pinch_; }
  const std::shared_ptr<plat::ui::RotationGestureRecognizer>& rotationRecognizer() const { return rotation_; }
  const std::shared_ptr<plat::ui::PanGestureRecognizer>& panRecognizer() const { return pan_; }

 protected:
  explicit KPShadowView(plat::Rect frame);
  void didMake() override;

 private:
  plat::Point cornerToView(float x, float y) const;
  void computeVerticesAndEdges();
  void computeEdgesAndCoordinates();
  void edited();
  void transformCorners(const std::function<plat::Point(plat::Point)>& transform);
  void singleTapFired();
  std::array<std::shared_ptr<plat::ui::GestureRecognizer>, 3> recognizers() const;

  std::array<plat::Point, 4> vertices_{};
  std::array<plat::Point, 4> edges_{};
  std::array<float, 8> coordinates_{-1, -1, 1, -1, -1, 1, 1, 1};
  int movingVertex_ = -1;
  int actionType_ = kNone;
  plat::Point lastTouchPoint_;
  int mMoveCount = 0;
  std::shared_ptr<plat::Timer> mSingleTapTimer;
  float lastRotation_ = 0;
  float lastScale_ = 1;
  plat::Point lastTransPoint_;
  oZBlendInfo mBlendInfo = oZBlendInfoMakeDefault();
  int mCurrentTask = kFirstTick;
  bool shadowEnabled_ = false;
  int renderCount_ = 0;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> pinch_;
  std::shared_ptr<plat::ui::RotationGestureRecognizer> rotation_;
  std::shared_ptr<plat::ui::PanGestureRecognizer> pan_;
};
