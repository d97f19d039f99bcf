/*
 * Turns touches and gestures on a canvas view into small steps for the handles drawn there. Pinch,
 * rotation and pan recognizers report running totals; the view remembers the last total and passes
 * the difference to scaleBy, rotateFromTo or moveFromTo, then publishes the parameters with a flag
 * telling whether the change is final. Single-finger drags arrive through the touch methods
 * instead, which also count moves to tell a tap from a drag. A tap toggles mZoomEnabled, which
 * decides whether the view takes interaction.
 */
#include "effects/blur/KPCanvasHandleView.h"

#include <algorithm>
#include <vector>

#include "colortools/KPColorToolView.h"
#include "core/oZAppData.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/KPToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"

using plat::Point;
using plat::ui::GestureState;

namespace {

bool finished(GestureState state) {
  return state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
}

// Follows a continuous gesture's value: `last` is `began` when it begins,
// steps through `change(last, value)` while the gesture runs, and is `rest`
// once it ends.
template <class Change>
void followGesture(GestureState state, float value, float began, float rest, float& last, Change change) {
  if (state == GestureState::Began) last = began;
  // The closing event's value is not applied: the last running step stands, and `last` is reset
  // for the next gesture.
  if (finished(state)) {
    last = rest;
    return;
  }
  change(last, value);
  last = value;
}

bool isPan(const plat::ui::GestureRecognizer& recognizer) {
  return dynamic_cast<const plat::ui::PanGestureRecognizer*>(&recognizer) != nullptr;
}

}  // namespace

template <class Base>
void KPCanvasHandleView<Base>::didMake() {
  Base::didMake();
  // Runs after construction, since setupGestureRecognizers calls shared_from_this(), which needs
  // an owning pointer.
  setupGestureRecognizers();
}

template <class Base>
void KPCanvasHandleView<Base>::setupGestureRecognizers() {
  using namespace plat::ui;
  // The view owns its recognizers, so handlers holding a strong pointer back to it would form a
  // cycle and keep it alive for good.
  const std::weak_ptr<KPCanvasHandleView> weakSelf =
      std::static_pointer_cast<KPCanvasHandleView>(this->shared_from_this());
  mPinch = GestureRecognizer::make<PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<PinchGestureRecognizer&>(recognizer));
  });
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers{mPinch};
  if (mGestures.rotation) {
    mRotation = GestureRecognizer::make<RotationGestureRecognizer>([weakSelf](auto& recognizer) {
      if (auto view = weakSelf.lock()) view->rotate(static_cast<RotationGestureRecognizer&>(recognizer));
    });
    recognizers.push_back(mRotation);
  }
  // A minimum of 0 leaves the pan out altogether, and mPan stays null.
  if (mGestures.panMinTouches > 0) {
    mPan = GestureRecognizer::make<PanGestureRecognizer>([weakSelf](auto& recognizer) {
      if (auto view = weakSelf.lock()) view->move(static_cast<PanGestureRecognizer&>(recognizer));
    });
    mPan->setMinimumNumberOfTouches(mGestures.panMinTouches);
    mPan->setMaximumNumberOfTouches(2);
    recognizers.push_back(mPan);
  }
  const std::shared_ptr<GestureRecognizerDelegate> self = weakSelf.lock();
  for (const std::shared_ptr<GestureRecognizer>& recognizer : recognizers) {
    recognizer->setDelegate(self);
    this->addGestureRecognizer(recognizer);
  }
}

template <class Base>
void KPCanvasHandleView<Base>::removeGestureRecognizers() {
  // Rotation and pan are optional, so each pointer is checked before it is removed.
  if (mPinch) this->removeGestureRecognizer(mPinch);
  if (mRotation) this->removeGestureRecognizer(mRotation);
  if (mPan) this->removeGestureRecognizer(mPan);
  mPinch.reset();
  mRotation.reset();
  mPan.reset();
}

template <class Base>
bool KPCanvasHandleView<Base>::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer& other) {
  // The setting picks which of the two recognizers is tested for being a pan. Pinch and rotation
  // pass either way, so they can run together.
  return !isPan(mGestures.together == Together::kUnlessAskingIsPan ? asking : other);
}

template <class Base>
void KPCanvasHandleView<Base>::layoutSubviews() {
  Base::layoutSubviews();
  // enableZoom passes over the superview while there is none, so the current state is applied
  // again at each layout.
  enableZoom(mZoomEnabled);
}

template <class Base>
void KPCanvasHandleView<Base>::enableZoom(bool enable) {
  mZoomEnabled = enable;
  // Zoom and the handles exclude each other, so interaction is always the opposite of `enable`.
  this->setUserInteractionEnabled(!enable);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = this->superview()) parent->setUserInteractionEnabled(!enable);
  this->setNeedsDisplay();
}

template <class Base>
void KPCanvasHandleView<Base>::gestureChanged(bool isFinal) {
  // The flag goes into the store before the parameters are published, so that whoever reacts to
  // them can already read whether the change is final.
  oZAppData::getAppData()->featureSettings()->setFinalChange(isFinal);
  this->publishParams();
}

template <class Base>
void KPCanvasHandleView<Base>::scale(plat::ui::PinchGestureRecognizer& pinch) {
  if (pinch.state() == GestureState::Began) centredGestureBegan(pinch);
  followGesture(pinch.state(), float(pinch.scale()), 1, 1, mLastScale, [this](float from, float to) {
    // The factor is 1 plus the difference, not the ratio: a pinch going from 1.2 to 1.3 gives 1.1.
    scaleBy(to - from + 1);
    this->setNeedsDisplay();
  });
  gestureChanged(finished(pinch.state()));
}

template <class Base>
void KPCanvasHandleView<Base>::rotate(plat::ui::RotationGestureRecognizer& rotation) {
  if (rotation.state() == GestureState::Began) centredGestureBegan(rotation);
  const auto angle = float(rotation.rotation());
  // Starting from the current angle makes the first step a turn of zero, so the handle does not
  // jump by what was turned before recognition. The pinch starts from 1 instead and applies its
  // first value in full.
  followGesture(rotation.state(), angle, angle, 0, mLastRotation, [this](float from, float to) {
    rotateFromTo(from, to);
    this->setNeedsDisplay();
  });
  gestureChanged(finished(rotation.state()));
}

template <class Base>
void KPCanvasHandleView<Base>::move(plat::ui::PanGestureRecognizer& pan) {
  const GestureState state = pan.state();
  const Point translation = pan.translationInView(this);
  // The first event only records where the pan starts; nothing moves and nothing is published.
  if (state == GestureState::Began) {
    mLastTransPoint = translation;
    return;
  }
  if (!finished(state)) {
    moveFromTo(mLastTransPoint, translation);
    mLastTransPoint = translation;
    this->setNeedsDisplay();
  }
  // Also reached on the closing event, which moves nothing but publishes the parameters as final.
  gestureChanged(finished(state));
}

template <class Base>
void KPCanvasHandleView<Base>::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                     const plat::ui::Event&) {
  // Fingers can land in separate events, so the count adds up across calls, while the move count
  // restarts with each landing.
  mTouchCount += int(touches.size());
  mNumMoves = 0;
  if (touches.empty()) return;
  mLastPoint = touches.front()->locationInView(this);
  touchBegan(mLastPoint);
}

template <class Base>
void KPCanvasHandleView<Base>::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                                     const plat::ui::Event&) {
  // With a second finger down, dragging is left to the gesture recognizers.
  if (mTouchCount > 1 || touches.empty()) return;
  const Point t = touches.front()->locationInView(this);
  // An event at an unchanged position is not counted, so a finger at rest can still end as a tap.
  if (t.x == mLastPoint.x && t.y == mLastPoint.y) return;
  const Point from = mLastPoint;
  // The new point is stored before touchMoved runs; `from` keeps the old one for the step.
  mLastPoint = t;
  ++mNumMoves;
  if (!mZoomEnabled) touchMoved(from, t);
}

template <class Base>
void KPCanvasHandleView<Base>::touchesEndedWithEvent(const plat::ui::TouchList& touches,
                                                     const plat::ui::Event&) {
  const int before = mTouchCount;
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  // A tap is the last finger lifting after at most tapMoves moves. Testing `before` keeps an end
  // that follows a cancel, when the count is already 0, from toggling zoom.
  if (before > 0 && mTouchCount == 0 && mNumMoves <= mGestures.tapMoves) enableZoom(!mZoomEnabled);
  touchesFinished(false);
}

template <class Base>
void KPCanvasHandleView<Base>::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  // A cancel drops all fingers at once and never counts as a tap.
  mTouchCount = 0;
  touchesFinished(true);
}

// The template's bodies are defined in this source file, so each base class in use needs an
// instantiation here; without one its views fail to link.
template class KPCanvasHandleView<KPToolView>;
template class KPCanvasHandleView<KPColorToolView>;
template class KPCanvasHandleView<KPGradientToolView>;
