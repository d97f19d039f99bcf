/*
 * Turns touches and two-finger gestures into calls on the subclass's geometry hooks, and reports
 * the results to the delegate. A touch goes through began, moved and ended or cancelled, with
 * mMoveCount deciding whether a new shape comes of it. A gesture adds one to touchCount_ when it
 * begins and gives it back in endGesture, so fingers and gestures share one count that blocks
 * one-finger editing above 1. shapeCreated() separates holding a shape from still making one.
 */
#include "shapes/KPShapeTouchPainter.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePainterDelegate.h"

namespace ui = plat::ui;
using plat::Point;

namespace {

// Cancelled and failed gestures must count as ends too: otherwise the one added to touchCount_ at
// the beginning would stay, and later single touches would be ignored.
bool isEnd(ui::GestureState state) {
  return state == ui::GestureState::Ended || state == ui::GestureState::Cancelled ||
         state == ui::GestureState::Failed;
}

}  // namespace

void KPShapeTouchPainter::activate(const KPShapeData& data) {
  updateShapeData(data);
  KPShapePainter::activate(data);
}

// ---- style

void KPShapeTouchPainter::takeStyleFromStore(bool withShadow) {
  // Without a store the painter keeps the style it has.
  const auto store = oZAppData::getAppData()->featureSettings();
  if (!store) return;
  setStrokeColor(store->shapeStrokeColor());
  setStrokeWidth(store->shapeStrokeWidth());
  setOpacity(store->shapeOpacity());
  if (!withShadow) return;
  setShadowColor(store->shapeShadowColor());
  setShadowOpacity(store->shapeShadowOpacity());
  setShadowOffset({store->shapeShadowOffsetX(), store->shapeShadowOffsetY()});
  setShadowBlurAmount(store->shapeShadowBlurAmount());
}

void KPShapeTouchPainter::paramsChanging() {
  takeStyleFromStore(true);
}

void KPShapeTouchPainter::paramsChanged() {
  takeStyleFromStore(true);
  if (!shapeCreated()) return;
  if (const auto listener = delegate()) listener->shapeRenderChange(getCurrentShapeData());
}

// ---- reports

void KPShapeTouchPainter::tellTransformed() const {
  if (const auto listener = delegate()) listener->shapeTransformed(getCurrentShapeData());
}

// The report goes out before the flags are cleared, so the listener is called while the shape
// still counts as created.
void KPShapeTouchPainter::acceptShape() {
  if (const auto listener = delegate()) listener->shapeAccepted(getCurrentShapeData());
  setShapeFloating(false);
  setShapeCreated(false);
  setSelectedShape(false);
}

// ---- gestures

void KPShapeTouchPainter::endGesture() {
  --touchCount_;
  if (shapeCreated()) tellTransformed();
}

// The translation is a running total, so each step moves the shape by the difference from the
// last: totals of 5, 8 and 12 move it by 3 and then 4. The first step only sets the base, and the
// last moves nothing.
void KPShapeTouchPainter::move(ui::PanGestureRecognizer& gesture) {
  const Point t = gesture.translationInView(theView().get());
  if (gesture.state() == ui::GestureState::Began) {
    lastTransPoint_ = t;
    ++touchCount_;
    return;
  }
  if (isEnd(gesture.state())) {
    lastTransPoint_ = t;
    endGesture();
    return;
  }
  if (shapeCreated()) {
    moveShapeInView(
        {static_cast<float>(t.x - lastTransPoint_.x), static_cast<float>(t.y - lastTransPoint_.y)});
    redisplay();
  }
  lastTransPoint_ = t;
}

// The first step does not return early: after setting the base it goes on to apply its own change.
// The last value is kept up even while the track does not apply, so a shape that appears midway
// does not receive the whole change at once.
void KPShapeTouchPainter::followGesture(ui::GestureRecognizer& gesture, GestureTrack track,
                                        const std::function<void(double change)>& apply) {
  if (isEnd(gesture.state())) {
    *track.last = track.atRest;
    endGesture();
    return;
  }
  if (gesture.state() == ui::GestureState::Began) {
    ++touchCount_;
    *track.last = track.atBegin;
    gestureCenter_ = gesture.locationInView(theView().get());
  }
  if (track.applies) {
    apply(track.value - *track.last);
    redisplay();
  }
  *track.last = track.value;
}

// The pinch's scale starts at 1: its first step scales by the scale itself.
void KPShapeTouchPainter::scale(ui::PinchGestureRecognizer& gesture) {
  // Later steps use one plus the difference: scales of 1.1 and then 1.25 call scaleShapeInView
  // with 1.1 and 1.15.
  const double s = gesture.scale();
  followGesture(gesture,
                {.value = s, .atBegin = 1, .atRest = 1, .last = &lastScale_, .applies = shapeCreated()},
                [this](double change) { scaleShapeInView(change + 1); });
}

// The rotation's first step turns nothing: only its changes after it do.
void KPShapeTouchPainter::rotate(ui::RotationGestureRecognizer& gesture) {
  // A gesture that begins at 0.2 and goes on to 0.5 turns the shape by 0 and then by 0.3.
  const double r = gesture.rotation();
  followGesture(gesture,
                {.value = r, .atBegin = r, .atRest = 0, .last = &lastRotation_, .applies = turnsByRotation()},
                [this](double change) { turnShapeInView(change); });
}

// ---- touches

Point KPShapeTouchPainter::touchPoint(const ui::TouchList& touches) const {
  // An empty list gives the point (0, 0).
  return touches.empty() ? Point{} : touches.front()->locationInView(theView().get());
}

void KPShapeTouchPainter::touchesBeganWithEvent(const ui::TouchList& touches, const ui::Event&) {
  touchCount_ += static_cast<long>(touches.size());
  // A further finger leaves the grabbed handle and the move count of the first one as they are.
  if (touchCount_ > 1) return;
  currentControlPoint_ = kNoHandle;
  newlyCreated_ = false;
  const Point p = touchPoint(touches);
  if (shapeCreated()) {
    currentControlPoint_ = handleAtViewPoint(p);
  } else {
    currentControlPoint_ = startShapeAtViewPoint(p);
    redisplay();
    newlyCreated_ = true;
  }
  mMoveCount = 0;
}

void KPShapeTouchPainter::touchesMovedWithEvent(const ui::TouchList& touches, const ui::Event&) {
  if (touchCount_ > 1) return;
  ++mMoveCount;
  dragHandle(currentControlPoint_, touches);
  // The test for equality makes this happen once in a touch, at the 13th move. It does not ask for
  // shapeCreated(), so a long drag of a held shape is floated and reported too.
  if (mMoveCount == kCreationMoves) {
    setShapeFloating(true);
    if (const auto listener = delegate()) listener->shapeCreated();
  }
  redisplay();
}

bool KPShapeTouchPainter::touchesEndedWithEvent(const ui::TouchList& touches, const ui::Event&) {
  touchCount_ -= static_cast<long>(touches.size());
  const auto listener = delegate();
  if (!shapeCreated()) {
    // With 12 moves the lift returns false and adds nothing; with 13 the shape is kept and
    // reported as added.
    if (mMoveCount < kCreationMoves) return false;
    setShapeCreated(true);
    setShapeFloating(false);
    if (listener) listener->shapeAdded(getCurrentShapeData());
    return true;
  }
  if (listener) listener->shapeCreated();
  liftFromShape(touches);
  return true;
}

void KPShapeTouchPainter::touchesCancelledWithEvent(const ui::TouchList& touches, const ui::Event&) {
  touchCount_ -= static_cast<long>(touches.size());
  // The count has been given back before this check, whatever its outcome. Only a new, unselected
  // shape with at most 12 moves is dropped.
  if (selectedShape() || !newlyCreated_ || mMoveCount >= kCreationMoves) return;
  setShapeCreated(false);
  setShapeFloating(false);
  setSelectedShape(false);
  if (redisplaysOnCancel()) redisplay();
  if (const auto listener = delegate()) listener->shapeCancelled();
}
