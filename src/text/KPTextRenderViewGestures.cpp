// The text tool view's touches: box geometry, hit tests, one-finger drags,
// turns and taps, the two-finger gestures, the quarter turn and snapping.

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "text/KPTextData.h"
#include "text/KPTextRenderView.h"
#include "uikit/oZInfoView.h"

using plat::Point;
using plat::ui::GestureState;

namespace {

// The guide lines' colour (the system orange) and half length.
constexpr plat::graphics::Color kGuideColour{1.0, 149.0 / 255.0, 0.0, 1.0};
constexpr double kGuideReach = 10000;

std::shared_ptr<KPDataUIInterface> ui() {
  return KPDataUIInterface::getDataUIInterface();
}

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Ended is left out because the gesture handlers treat it apart: an ended gesture takes one off
// touchCount_, while a cancelled or failed one sets the count to zero.
bool isOver(GestureState state) {
  return state == GestureState::Cancelled || state == GestureState::Failed;
}

}  // namespace

// ---- geometry

Point KPTextRenderView::centerInView(const KPTextData& item) const {
  // Where the layer point cannot be converted, it is returned unchanged, so callers always have a
  // point to work with.
  return ui()->convertCurrentLayerPointToViewPoint(item.center()).value_or(item.center());
}

// If the view point has no layer counterpart, the text keeps its old centre and the step is
// dropped.
void KPTextRenderView::setCenterFromView(KPTextData& item, Point center) const {
  if (const auto layerPoint = ui()->convertViewPointToCurrentLayerPoint(center)) item.setCenter(*layerPoint);
}

// Gives the box before the text's own turn, in view coordinates and centred on the text; callers
// apply the angle themselves. A copy with fixed spacings of 0.5 and 0.3 decides how large the text
// is drawn, so changing the real spacing alters the size of the box but not the size of the
// letters.
plat::Rect KPTextRenderView::getTextRectForTextData(const KPTextData& item) const {
  const Point c = centerInView(item);
  const plat::Size image = ui()->getImageRect().size;
  const plat::Size most{KPTextData::kLayoutBoxSide, KPTextData::kLayoutBoxSide};
  auto reference = item.duplicate();
  reference->setSpaceX(0.5);
  reference->setSpaceY(0.3);
  const plat::Size ref =
      KPTextData::computeTextSizeForMaxSizeForFontSize(*reference, most, KPTextData::kLayoutFontSize);
  // The reference is fitted into the image by the tighter side: for an image of 400 by 300 and a
  // reference of 200 by 100 the ratios are 2 and 3, so 2 is used, and a text scale of 0.5 gives k
  // = 1. An empty reference gives k = 0, which avoids dividing by zero and shrinks the box to a
  // point.
  const double k = (ref.width > 0 && ref.height > 0)
                       ? item.scale() * std::min(image.width / ref.width, image.height / ref.height)
                       : 0.0;
  const plat::Size s =
      KPTextData::computeCurvedTextSizeForMaxSizeForFontSize(item, most, KPTextData::kLayoutFontSize);
  const double z = ui()->zoomInfo().zoomScale;
  plat::Size box{k * z * s.width, k * z * s.height};
  const auto data = oZAppData::getAppData();
  // The current layer's own scale stretches the box as well, except while a view-only layer is
  // set.
  if (const auto layer = data->getCurrentLayer(); layer && !data->viewOnlyLayer()) {
    box.width *= layer->blendInfo().scale.width;
    box.height *= layer->blendInfo().scale.height;
  }
  return {c.x - box.width / 2, c.y - box.height / 2, box.width, box.height};
}

std::array<Point, 4> KPTextRenderView::computeVertices() const {
  const plat::Rect box = getTextRectForTextData(*mCurrentTextData);
  const Point mid{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
  const float angle = float(mCurrentTextData->angle());
  const double right = box.origin.x + box.size.width;
  const double bottom = box.origin.y + box.size.height;
  // The order runs round the box from the top left, so entries 0 and 2 are opposite corners;
  // rotatedBoxCorners depends on that.
  const std::array<Point, 4> corners{Point{box.origin.x, box.origin.y}, Point{right, box.origin.y},
                                     Point{right, bottom}, Point{box.origin.x, bottom}};
  std::array<Point, 4> turned;
  for (size_t i = 0; i < 4; ++i)
    turned[i] = oZUtility::rotatePointWithMidPointWithAngle(corners[i], mid, angle);
  return turned;
}

bool KPTextRenderView::isPointNearPoint2(Point p, Point q) {
  return oZUtility::distanceOfPointFromPoint(p, q) <= kHandleHitRadius;
}

int32_t KPTextRenderView::getActionForPoint(Point point) const {
  const plat::Rect box = getTextRectForTextData(*mCurrentTextData);
  const double left = box.origin.x;
  const double top = box.origin.y;
  const double w = box.size.width;
  const double h = box.size.height;
  const Point centre{left + w / 2, top + h / 2};
  // The touch is turned back by the text's angle instead of turning the box, so the tests below
  // can use an upright rectangle.
  const Point q =
      oZUtility::rotatePointWithMidPointWithAngle(point, centre, -float(mCurrentTextData->angle()));
  // The first match wins. The handles come before the inside test because the corner handle's
  // circle overlaps the box, and on a small box the circles may overlap each other too.
  if (isPointNearPoint2(q, {centre.x, top - kHandleDistance})) return kTopHandle;
  if (isPointNearPoint2(q, {left - kHandleDistance, centre.y})) return kLeftHandle;
  if (isPointNearPoint2(q, {centre.x, top + h + kHandleDistance})) return kBottomHandle;
  if (isPointNearPoint2(q, {left + w + kRightHandleDistance, centre.y})) return kRightHandle;
  if (isPointNearPoint2(q, {left, top})) return kCornerHandle;
  return box.contains(q) ? kInside : kOutside;
}

bool KPTextRenderView::isPointOnText(Point point, const KPTextData& item) const {
  const plat::Rect box = getTextRectForTextData(item);
  const Point centre{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
  // The layer's angle is added to the text's, and the touch is turned back by the sum before the
  // upright box is tested.
  const float angle = float(item.angle() + getCurrentBlendInfo().angle);
  return box.contains(oZUtility::rotatePointWithMidPointWithAngle(point, centre, -angle));
}

void KPTextRenderView::rotateOrthogonal() {
  mCurrentTextData->setAngle(KPTextToolGeometry::rotateOrthogonal(mCurrentTextData->angle()));
}

// ---- snapping

KPTextToolGeometry::Points KPTextRenderView::snapPoints() const {
  const auto corners = computeVertices();
  KPTextToolGeometry::Points points;
  Point sum;
  for (size_t i = 0; i < 4; ++i) {
    points[i] = corners[i];
    sum.x += corners[i].x;
    sum.y += corners[i].y;
  }
  // The fifth point is the mean of the corners, which is the box's centre at any angle, so the
  // middle of the text can snap as well as its corners.
  points[4] = {sum.x / 4, sum.y / 4};
  return points;
}

plat::Size KPTextRenderView::getSnapDistanceFrom(Point point) const {
  return KPTextToolGeometry::getSnapDistanceFromInRect(point, mLastBoundRect);
}

// The offset is in view units, so the centre is taken to the view, shifted there and converted
// back to the layer.
void KPTextRenderView::moveFrame(plat::Size offset) {
  const Point c = centerInView(*mCurrentTextData);
  setCenterFromView(*mCurrentTextData, {c.x + offset.width, c.y + offset.height});
}

void KPTextRenderView::snapFrameToEdge() {
  // The hidden text is never snapped: it would move and tick unseen.
  if (!snapToEdges() || !shapeCreated) return;
  // The flags from the last step go in and the new ones are kept, even when nothing has to move,
  // so snapPointsInRect sees the state from step to step.
  const auto snap = KPTextToolGeometry::snapPointsInRect(snapPoints(), mLastBoundRect, mCurrentSnaps);
  mCurrentSnaps = snap.flags;
  if (snap.displacement.width == 0 && snap.displacement.height == 0) return;
  moveFrame(snap.displacement);
  if (snap.haptic) impactGenerator.impactOccurred();
}

// ---- one finger

void KPTextRenderView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // Touch ends and gesture ends both subtract from the count, so it can fall below zero; a new
  // touch then starts again from zero.
  touchCount_ = std::max<int64_t>(touchCount_, 0) + int64_t(touches.size());
  // With more than one finger down, the state of the one-finger drag is left as it is.
  if (touchCount_ > 1 || touches.empty()) return;
  // A correction left from an earlier drag would otherwise shift the first step of this one.
  mSnapX = mSnapY = 0;
  mSnappedX = mSnappedY = false;
  mLastBoundRect = ui()->getImageRectOnScreen();
  currentControlPoint_ = kOutside;
  newlyCreated = false;
  if (shapeCreated) {
    // The part that is grabbed is settled once here and holds for the whole drag, even if the
    // finger later leaves it.
    currentControlPoint_ = getActionForPoint(touches.front()->locationInView(this));
  } else {
    currentControlPoint_ = kNoneSelected;
    setNeedsDisplay();
    // Records that this touch began with no active text; touchesCancelledWithEvent needs it to
    // decide whether to discard.
    newlyCreated = true;
  }
  mMoveCount = 0;
}

void KPTextRenderView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (touchCount_ > 1 || touches.empty()) return;
  // Ignored moves are counted too, because handleTouchEnd uses the count to tell a tap from a
  // drag.
  if (mMoveCount++ < kIgnoredMoves) return;
  if (!shapeCreated) return;
  handleDrag(touches.front()->previousLocationInView(this), touches.front()->locationInView(this));
}

void KPTextRenderView::handleDrag(Point previous, Point current) {
  const Point start = centerInView(*mCurrentTextData);
  Point c = start;
  if (currentControlPoint_ == kInside) {
    // Subtracting the last correction gives back the finger travel that the snap swallowed. If the
    // snap pulled the text back by 3 (mSnapX = -3) and the finger moves 2 more, the text is tried
    // 5 away from the line.
    c.x += double(float(current.x - previous.x)) - mSnapX;
    c.y += double(float(current.y - previous.y)) - mSnapY;
  } else if (currentControlPoint_ >= kTopHandle && currentControlPoint_ <= kRightHandle) {
    // The turn is the angle between the two finger positions as seen from the text's centre, which
    // stays in place. Every action numbered from kTopHandle to kRightHandle lands here, so the
    // numbering of those constants matters.
    mCurrentTextData->setAngle(mCurrentTextData->angle() +
                               oZUtility::angleOfVertexFromPointAndPoint(c, previous, current));
  }
  if (currentControlPoint_ != kOutside) setCenterFromView(*mCurrentTextData, c);
  // Read after the finger's move and before the snap, so that carrySnap measures the snap's
  // correction alone.
  const Point beforeSnap = centerInView(*mCurrentTextData);
  snapFrameToEdge();
  carrySnap(beforeSnap, centerInView(*mCurrentTextData));
  setNeedsDisplay();
}

// The correction of a snap carries into the next step while the text stays
// snapped, so the finger's drift adds up until it exceeds the snapping
// distance; the jump onto a line is not carried.
void KPTextRenderView::carrySnap(Point before, Point after) {
  // Each axis is tracked on its own, so text held on a vertical line still slides freely along it.
  // The first correction only sets the flag; from the second one on it is carried. A step without
  // a correction clears both.
  const auto axis = [](double moved, double& carry, bool& snapped) {
    if (std::fabs(moved) > 0.0001) {
      if (snapped) carry = moved;
      snapped = true;
    } else {
      carry = 0;
      snapped = false;
    }
  };
  axis(after.x - before.x, mSnapX, mSnappedX);
  axis(after.y - before.y, mSnapY, mSnappedY);
}

void KPTextRenderView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  touchCount_ -= int64_t(touches.size());
  if (touches.empty()) return;
  handleTouchEnd(*touches.front());
}

void KPTextRenderView::handleTouchEnd(const plat::ui::Touch& touch) {
  if (!shapeCreated) {
    // With no active text, a touch that moved too far is not a tap and selects nothing.
    if (mMoveCount > kLateTapMoves) return;
    const Point location = touch.locationInView(this);
    // Walks the list from its end, for three texts 2, 1, 0, so the later entry wins where texts
    // overlap. The decrement inside the test keeps the unsigned index from wrapping within the
    // body.
    for (size_t i = mShapeList.size(); i-- > 0;) {
      if (!isPointOnText(location, *mShapeList[i])) continue;
      activateShapeAtIndex(int64_t(i));
      oZInfoView::showMessage(L("Move/Scale text"));
      return;
    }
    return;
  }
  shapeDidCreate();
  // The quarter turn happens on release, however far the finger moved and whatever the tap count.
  if (currentControlPoint_ == kCornerHandle) {
    rotateOrthogonal();
    shapeTransformed(*mCurrentTextData);
    setNeedsDisplay();
    return;
  }
  // Few moves mean a tap. More moves on a grabbed part end a drag, which is reported here. What
  // remains, a touch outside or one with a higher tap count, may still pass as a tap up to
  // kLateTapMoves.
  if (mMoveCount > kTapMoves) {
    if (currentControlPoint_ != kOutside && touch.tapCount() <= 1) {
      shapeTransformed(*mCurrentTextData);
      return;
    }
    if (mMoveCount > kLateTapMoves) return;
  }
  handleTap(touch);
}

void KPTextRenderView::handleTap(const plat::ui::Touch& touch) {
  const plat::Rect box = getTextRectForTextData(*mCurrentTextData);
  const Point centre{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
  const Point q = oZUtility::rotatePointWithMidPointWithAngle(touch.locationInView(this), centre,
                                                              -float(mCurrentTextData->angle()));
  // A tap outside the turned box accepts the text at once, without the delay used inside.
  if (!box.contains(q)) return invokeShapeAccepted();
  if (touch.tapCount() == 2) {
    cancelAcceptTimer();
    showTextPicker();
  } else if (touch.tapCount() <= 1) {
    cancelAcceptTimer();
    // A single tap inside accepts only after kAcceptDelay, which leaves time for a second tap to
    // cancel the timer and open the text picker. The old timer is cancelled first so that only one
    // is pending.
    mAcceptTimer = plat::Timer::scheduledWithWeakTarget(
        kAcceptDelay, std::static_pointer_cast<KPTextRenderView>(shared_from_this()),
        &KPTextRenderView::invokeShapeAccepted, false);
  }
}

void KPTextRenderView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  touchCount_ = 0;
  // Only a touch that began without an active text, selected none and hardly moved is discarded;
  // otherwise the text stays as it is.
  if (selectedShape || !newlyCreated || mMoveCount > kLateTapMoves + 1) return;
  shapeCreated = shapeFloating = selectedShape = false;
  setNeedsDisplay();
  shapeCancelled();
}

// ---- two fingers

void KPTextRenderView::setupGestureRecognizers() {
  namespace pu = plat::ui;
  // The view holds the recognizers, so a strong pointer in their callbacks would form a cycle and
  // keep both alive. shared_from_this needs the view to be owned by a shared_ptr already, so this
  // cannot run in a constructor.
  const std::weak_ptr<KPTextRenderView> weakSelf =
      std::static_pointer_cast<KPTextRenderView>(shared_from_this());
  mPinchRecognizer = pu::GestureRecognizer::make<pu::PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<pu::PinchGestureRecognizer&>(recognizer));
  });
  mRotationRecognizer =
      pu::GestureRecognizer::make<pu::RotationGestureRecognizer>([weakSelf](auto& recognizer) {
        if (auto view = weakSelf.lock())
          view->rotate(static_cast<pu::RotationGestureRecognizer&>(recognizer));
      });
  mPanRecognizer = pu::GestureRecognizer::make<pu::PanGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->move(static_cast<pu::PanGestureRecognizer&>(recognizer));
  });
  // Exactly two fingers, so that one-finger drags stay with the touch methods above.
  mPanRecognizer->setMinimumNumberOfTouches(2);
  mPanRecognizer->setMaximumNumberOfTouches(2);
  const std::shared_ptr<pu::GestureRecognizerDelegate> self = weakSelf.lock();
  const auto install = [&](const std::shared_ptr<pu::GestureRecognizer>& recognizer) {
    recognizer->setDelegate(self);
    addGestureRecognizer(recognizer);
  };
  install(mPinchRecognizer);
  install(mRotationRecognizer);
  install(mPanRecognizer);
}

void KPTextRenderView::removeGestureRecognizers() {
  // The null checks and the resets make it harmless to call this before the setup or twice.
  if (mPinchRecognizer) removeGestureRecognizer(mPinchRecognizer);
  if (mRotationRecognizer) removeGestureRecognizer(mRotationRecognizer);
  if (mPanRecognizer) removeGestureRecognizer(mPanRecognizer);
  mPinchRecognizer.reset();
  mRotationRecognizer.reset();
  mPanRecognizer.reset();
}

bool KPTextRenderView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer&) {
  // Pinch and rotation may run along with another gesture; the pan answers no when it is the one
  // asking.
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&asking) == nullptr;
}

// Two opposite corners are enough, since their midpoint is the centre of the box.
std::array<Point, 2> KPTextRenderView::rotatedBoxCorners() const {
  const auto corners = computeVertices();
  return {corners[0], corners[2]};
}

// One pinch or rotation step: the box's corners scaled and turned about the
// gesture's centre; the text's centre follows their midpoint.
void KPTextRenderView::twoFingerStep(const std::array<Point, 2>& corners, double scaleFactor, double turn) {
  std::array<Point, 2> moved;
  for (size_t i = 0; i < 2; ++i) {
    // The corners are either turned or scaled, not both, so callers pass a factor of 1 with a
    // turn, or a turn of 0 with a factor. A rotation step of 0 scales by 1 and leaves the corners
    // in place.
    moved[i] = turn != 0
                   ? oZUtility::rotatePointWithMidPointWithAngle(corners[i], gestureCenter, float(turn))
                   : oZUtility::scalePointFromPointWithScale(corners[i], gestureCenter, float(scaleFactor));
  }
  mCurrentTextData->setScale(mCurrentTextData->scale() * scaleFactor);
  mCurrentTextData->setAngle(mCurrentTextData->angle() + turn);
  // With the gesture's centre at (100, 100), the text's centre at (200, 100) and a factor of 1.5,
  // the midpoint lands at (250, 100): the text moves away from the fingers as it grows.
  setCenterFromView(*mCurrentTextData, midpoint(moved[0], moved[1]));
  setNeedsDisplay();
}

void KPTextRenderView::scale(plat::ui::PinchGestureRecognizer& pinch) {
  const GestureState state = pinch.state();
  const double s = pinch.scale();
  if (state == GestureState::Began) {
    ++touchCount_;
    lastScale = 1;
    gestureCenter = pinch.locationInView(this);
  }
  if (state == GestureState::Began || state == GestureState::Changed) {
    // A step whose scale falls by 1 or more would turn the text inside out.
    const double f = std::max(1 + (s - lastScale), kLeastPinchFactor);
    if (shapeCreated) twoFingerStep(rotatedBoxCorners(), f, 0);
    // Kept up to date even without an active text, so that the next factor covers one step only.
    // The factor is one plus the difference of the readings: going from 1.2 to 1.5 gives 1.3.
    lastScale = s;
    return;
  }
  if (state == GestureState::Ended) {
    --touchCount_;
    lastScale = 1;
  } else if (isOver(state)) {
    touchCount_ = 0;
  } else {
    return;
  }
  if (shapeCreated) shapeTransformed(*mCurrentTextData);
}

void KPTextRenderView::rotate(plat::ui::RotationGestureRecognizer& rotation) {
  const GestureState state = rotation.state();
  const double r = rotation.rotation();
  if (state == GestureState::Began) {
    ++touchCount_;
    // Starting from the current reading makes the first turn 0, so the text does not jump when the
    // gesture is recognised.
    lastRotation = r;
    gestureCenter = rotation.locationInView(this);
  }
  if (state == GestureState::Began || state == GestureState::Changed) {
    if (shapeCreated) twoFingerStep(rotatedBoxCorners(), 1, r - lastRotation);
    lastRotation = r;
    return;
  }
  if (state == GestureState::Ended) {
    --touchCount_;
    lastRotation = 0;
  } else if (isOver(state)) {
    touchCount_ = 0;
  } else {
    return;
  }
  if (shapeCreated) shapeTransformed(*mCurrentTextData);
}

void KPTextRenderView::move(plat::ui::PanGestureRecognizer& pan) {
  const GestureState state = pan.state();
  const Point t = pan.translationInView(this);
  switch (state) {
    case GestureState::Began:
      // The travel made before the pan was recognised is not applied; later steps move the text by
      // the difference from this point.
      lastTransPoint = t;
      ++touchCount_;
      return;
    case GestureState::Changed:
      if (shapeCreated) {
        const Point c = centerInView(*mCurrentTextData);
        setCenterFromView(*mCurrentTextData, {c.x + double(float(t.x - lastTransPoint.x)),
                                              c.y + double(float(t.y - lastTransPoint.y))});
        setNeedsDisplay();
      }
      lastTransPoint = t;
      return;
    case GestureState::Ended:
      --touchCount_;
      break;
    case GestureState::Cancelled:
    case GestureState::Failed:
      touchCount_ = 0;
      break;
    default:
      return;
  }
  lastTransPoint = t;
  if (shapeCreated) shapeTransformed(*mCurrentTextData);
}

// ---- guide lines

void KPTextRenderView::drawSnapsWithZoomScale(plat::graphics::GraphicsContext& context, float zoom) const {
  // Guides appear only while a finger drags the text by its inside, the one drag that moves the
  // centre.
  if (touchCount_ <= 0 || currentControlPoint_ != kInside || !snapToEdges() || !shapeCreated) return;
  const auto points = snapPoints();
  const auto distances = KPTextToolGeometry::snapDistances(points, mLastBoundRect);
  for (size_t k = 0; k < points.size(); ++k) {
    const Point p = points[k];
    // A small horizontal distance draws a vertical line through the point, and a small vertical
    // distance a horizontal one. One point can draw both.
    if (std::fabs(distances[k].width) < KPTextToolGeometry::kGuideDistance)
      drawSnapLineOnContextFromPointToPointWithZoomScale(context, {p.x, p.y - kGuideReach},
                                                         {p.x, p.y + kGuideReach}, zoom);
    if (std::fabs(distances[k].height) < KPTextToolGeometry::kGuideDistance)
      drawSnapLineOnContextFromPointToPointWithZoomScale(context, {p.x - kGuideReach, p.y},
                                                         {p.x + kGuideReach, p.y}, zoom);
  }
}

void KPTextRenderView::drawSnapLineOnContextFromPointToPointWithZoomScale(
    plat::graphics::GraphicsContext& context, Point from, Point to, float zoom) {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(kGuideColour);
  // Dividing by the zoom keeps the line equally thin on a zoomed context: at zoom 4 the width is
  // 0.25.
  context.setLineWidth(1.0 / zoom);
  plat::graphics::Path line;
  line.moveTo(from);
  line.lineTo(to);
  context.stroke(line);
}
