#pragma once

// The gestures every on-canvas handle view shares, over any tool view base:
// a pinch (and optionally a rotation and a pan) whose steps reach the
// subclass as a scale factor, an angle pair and a translation pair; touch
// counting, where a tap (all fingers lifted after at most the view's tap
// moves, kTapMoves unless it says otherwise) toggles zoom mode, in which nothing is edited and the canvas
// under the view pans and zooms. A one-finger move that changes the touch's place reaches the subclass
// outside zoom mode only. Each gesture step ends with gestureChanged, which marks the change final or not and
// publishes. Instantiated for KPToolView, KPColorToolView and KPGradientToolView.

#include <memory>
#include <utility>

#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
}  // namespace plat::ui

template <class Base>
class KPCanvasHandleView : public Base, public plat::ui::GestureRecognizerDelegate {
 public:
  static constexpr int kTapMoves = 7;

  // Which recognisers run beside the one-finger touches, and which pairs
  // they allow at once (an outside recogniser may be the canvas's pan).
  enum class Together { kUnlessAskingIsPan, kUnlessOtherIsPan };
  struct Gestures {
    bool rotation = false;
    // The pan's fewest touches (it takes at most two); 0: no pan.
    int panMinTouches = 2;
    Together together = Together::kUnlessAskingIsPan;
    // The most moves a touch may make and still count as a tap.
    int tapMoves = kTapMoves;
  };

  void enableZoom(bool enable) override;
  bool zoomEnabled() const { return mZoomEnabled; }
  void scale(plat::ui::PinchGestureRecognizer& pinch);
  void rotate(plat::ui::RotationGestureRecognizer& rotation);
  void move(plat::ui::PanGestureRecognizer& pan);
  void removeGestureRecognizers();
  void scrollViewZoomed() override { this->setNeedsDisplay(); }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer& other) override;

  bool drawsContent() const override { return true; }

  const std::shared_ptr<plat::ui::PinchGestureRecognizer>& pinchRecognizer() const { return mPinch; }
  const std::shared_ptr<plat::ui::RotationGestureRecognizer>& rotationRecognizer() const { return mRotation; }
  const std::shared_ptr<plat::ui::PanGestureRecognizer>& panRecognizer() const { return mPan; }

 protected:
  template <class... BaseArgs>
  explicit KPCanvasHandleView(Gestures gestures, BaseArgs&&... args)
      : Base(std::forward<BaseArgs>(args)...), mGestures(gestures) {}

  void didMake() override;
  void layoutSubviews() override;

  int touchCount() const { return mTouchCount; }

  // A pinch or a rotation begins; `gesture` knows where its fingers are.
  virtual void centredGestureBegan(const plat::ui::GestureRecognizer& /*gesture*/) {}
  // A finger landed at `point` (view coordinates).
  virtual void touchBegan(plat::Point /*point*/) {}
  // The one finger moved from `from` to `to` outside zoom mode.
  virtual void touchMoved(plat::Point /*from*/, plat::Point /*to*/) {}
  // Fingers lifted (after a tap's zoom toggle) or the touches were cancelled.
  virtual void touchesFinished(bool /*cancelled*/) {}
  // One pinch step: the size changes by `factor`.
  virtual void scaleBy(float factor) = 0;
  // One rotation step from the gesture's angle `from` to `to`.
  virtual void rotateFromTo(float /*from*/, float /*to*/) {}
  // One pan step from translation `from` to `to` (view coordinates).
  virtual void moveFromTo(plat::Point /*from*/, plat::Point /*to*/) {}
  // After each gesture step: marks the change final or not and publishes.
  virtual void gestureChanged(bool isFinal);

 private:
  void setupGestureRecognizers();

  Gestures mGestures;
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
