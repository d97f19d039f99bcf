/*
 * Keeps the crop rectangle in two forms: cropRect_ in view points for touches and drawing, and
 * relativeCropRect_ as fractions of the work area. Layout and reset go from fractions to points;
 * drags and setters change the points and then call updateCoverRects, which refreshes the covers
 * and the fractions. A one-finger touch picks its part of the rectangle when it begins, dragBy
 * applies each movement to that part, and the end clears it. Two-finger gestures leave the
 * rectangle alone and hand zoom factors and movements to the delegate.
 */
#include "transform/oZCropView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Log.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Event.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "transform/KPCropFrameDrawing.h"
#include "transform/oZCropDrawView.h"
#include "transform/oZCropHelperViewDelegate.h"

using plat::Point;
using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::graphics::GraphicsContext;
using plat::graphics::Path;

namespace {

// Halves away from zero, as every position of the rectangle is rounded.
double roundAway(double value) {
  return std::round(value);
}

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

Rect intersect(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.minX(), b.minX());
  const double y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX());
  const double y1 = std::min(a.maxY(), b.maxY());
  // Rectangles that don't meet give an empty size, never a negative one.
  if (x1 < x0 || y1 < y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// One axis of the crop rectangle (its start and length, changed in place)
// and the work area's bounds along it.
struct Axis {
  // References to dragBy's local values, so the helpers below change its x, y, w and h directly.
  double& start;
  double& length;
  double lower;
  double upper;
};

// The near edge follows the finger and the far edge stays; the edge stops at
// the area, and the length keeps its minimum by moving the edge back.
void dragStartEdge(const Axis& a, double delta) {
  // Start and length change by opposite amounts, so their sum, the far edge, holds through both
  // corrections. With the area from 10, start 20 and length 100, a delta of -15 gives 5 and 115,
  // then 10 and 110: the far edge is still 120.
  a.start += delta;
  a.length -= delta;
  if (a.start < a.lower) {
    a.length -= a.lower - a.start;
    a.start = a.lower;
  }
  if (a.length < oZCropView::kMinimumSide) {
    a.start -= oZCropView::kMinimumSide - a.length;
    a.length = oZCropView::kMinimumSide;
  }
}

// The far edge follows the finger up to the area's edge.
void dragEndEdge(const Axis& a, double delta) {
  // The length has no lower limit here and may even turn negative; dragBy raises it to the minimum
  // at its end.
  a.length += delta;
  if (a.start + a.length > a.upper) a.length = a.upper - a.start;
}

void moveInside(const Axis& a, double delta) {
  // The length never changes. The upper bound is applied last, so it wins if the rectangle is
  // longer than the area.
  a.start = std::max(a.start + delta, a.lower);
  if (a.start + a.length > a.upper) a.start = a.upper - a.length;
}

// A length changed about its middle is pulled back inside the area on both
// sides; the cross axis gives up `crossPerLength` for each point, from its
// start edge when `moveCrossStart` (its far edge stays) or else from its far edge.
void pullBackInside(const Axis& a, const Axis& cross, double crossPerLength, bool moveCrossStart) {
  if (a.start < a.lower) {
    // Twice the overshoot comes off the length so that the middle holds: from start 4 and length
    // 112 with lower bound 10, e is 6 and the result is 10 and 100, both centred on 60. At 0.5 per
    // point the cross axis gives up 6.
    const double e = a.lower - a.start;
    a.length -= 2 * e;
    const double given = roundAway(2 * e * crossPerLength);
    cross.length -= given;
    if (moveCrossStart) cross.start += given;
    a.start = a.lower;
  }
  if (a.start + a.length > a.upper) {
    // Here e is negative, so the additions shrink and the subtractions move forward. With upper
    // bound 110, start 20 and length 100, e is -10 and the result is start 30 and length 80, the
    // middle still at 70.
    const double e = a.upper - (a.start + a.length);
    a.length += 2 * e;
    const double given = roundAway(2 * e * crossPerLength);
    cross.length += given;
    if (moveCrossStart) cross.start -= given;
    a.start -= e;
  }
}

}  // namespace

oZCropView::oZCropView(Rect frame) : View(frame) {
  setOpaque(false);
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
}

void oZCropView::didMake() {
  View::didMake();
  absoluteFromRelative();
  updateCoverRects();
  // shared_from_this needs an owning shared pointer, so this can't be done in the constructor. The
  // handlers hold the view weakly because the view owns the recognizers; a strong capture would
  // keep it alive for good.
  const std::weak_ptr<oZCropView> weakSelf = std::static_pointer_cast<oZCropView>(shared_from_this());
  pinch_ = plat::ui::GestureRecognizer::make<plat::ui::PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<plat::ui::PinchGestureRecognizer&>(recognizer));
  });
  pan_ = plat::ui::GestureRecognizer::make<plat::ui::PanGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->move(static_cast<plat::ui::PanGestureRecognizer&>(recognizer));
  });
  // Exactly two fingers, which leaves one-finger drags to the touch handlers.
  pan_->setMinimumNumberOfTouches(2);
  pan_->setMaximumNumberOfTouches(2);
  const std::shared_ptr<plat::ui::GestureRecognizerDelegate> self = weakSelf.lock();
  pinch_->setDelegate(self);
  pan_->setDelegate(self);
  addGestureRecognizer(pinch_);
  addGestureRecognizer(pan_);
}

void oZCropView::layoutSubviews() {
  // This must come before updateCoverRects, which rewrites the fractions from cropRect_; in the
  // other order the old points would be measured against the new area and the kept proportions
  // lost.
  absoluteFromRelative();
  updateCoverRects();
  if (drawView_) drawView_->removeFromSuperview();
  // A new sheet is made at each layout so that it has the present bounds and lies on top again.
  drawView_ = View::make<oZCropDrawView>(bounds());
  drawView_->setCropView(std::static_pointer_cast<oZCropView>(shared_from_this()));
  addSubview(drawView_);
}

Rect oZCropView::workArea() const {
  const Rect area = bounds().insetBy(kWorkAreaInset, kWorkAreaInset);
  return {roundAway(area.x()), roundAway(area.y()), roundAway(area.width()), roundAway(area.height())};
}

void oZCropView::setImageSize(Size size) {
  // Only the size label depends on this; the rectangle stays as it is.
  cropImageSize_ = size;
  redraw();
}

void oZCropView::setCropRect(const Rect& rect) {
  // Stored without clamping; only the fractions derived from it are held to 0 to 1.
  cropRect_ = rect;
  updateCoverRects();
  redraw();
}

Rect oZCropView::getCropRect() {
  relativeFromAbsolute();
  return relativeCropRect_;
}

void oZCropView::relativeFromAbsolute() {
  const Rect area = workArea();
  // Before the first layout there is no area to be relative to; keep what we have.
  if (area.width() <= 0 || area.height() <= 0) return;
  // With an area starting at 10 and 200 wide, a rectangle at x 60 and 100 wide becomes 0.25 and
  // 0.5.
  relativeCropRect_ = {std::clamp((cropRect_.x() - area.x()) / area.width(), 0.0, 1.0),
                       std::clamp((cropRect_.y() - area.y()) / area.height(), 0.0, 1.0),
                       std::clamp(cropRect_.width() / area.width(), 0.0, 1.0),
                       std::clamp(cropRect_.height() / area.height(), 0.0, 1.0)};
}

void oZCropView::absoluteFromRelative() {
  const Rect area = workArea();
  const auto rel = relativeCropRect_;
  // Narrowing to float first absorbs tiny errors of the division and multiplication:
  // 70.49999999999999 becomes 70.5 and rounds to 71, not 70.
  double width = std::round(static_cast<float>(rel.width() * area.width()));
  double height = std::round(static_cast<float>(rel.height() * area.height()));
  // The sides are rounded separately, so a square has to be made equal again from the shorter one.
  if (aspectRatio_ == 1) width = height = std::min(width, height);
  cropRect_ = {std::round(static_cast<float>(area.x() + area.width() * rel.x())),
               std::round(static_cast<float>(area.y() + area.height() * rel.y())), width, height};
}

void oZCropView::updateCoverRects() {
  const Rect b = bounds();
  const Rect& c = cropRect_;
  // The left and right covers take the full height, the top and bottom ones only the crop's width,
  // so the corners aren't covered twice. In bounds of 220 by 220, a crop at (60, 40) of 100 by 120
  // leaves 60 on the left, 60 on the right, 40 above and 60 below.
  leftCoverRect_ = {b.x(), b.y(), c.x(), b.height()};
  rightCoverRect_ = {c.x() + c.width(), b.y(), b.width() - c.x() - c.width(), b.height()};
  topCoverRect_ = {c.x(), b.y(), c.width(), c.y()};
  bottomCoverRect_ = {c.x(), c.y() + c.height(), c.width(), b.height() - c.y() - c.height()};
  // Keeps the fractions in step, so code that changes cropRect_ has to end up here or the next
  // layout would undo the change.
  relativeFromAbsolute();
}

void oZCropView::redraw() {
  setNeedsDisplay();
  if (drawView_) drawView_->setNeedsDisplay();
}

void oZCropView::setAspectInfo(const KPAspectInfo& info) {
  aspectInfo_ = info;
  aspectRatio_ = info.ratio();
  if (aspectRatio_ != 0) {
    const float ratio = aspectRatio_;
    const Rect area = workArea();
    Rect r = cropRect_;
    // The longer side leads and the other follows from the ratio; after clipping to the area the
    // leading side is computed again from what is left. At (10, 10) in a 200 by 200 area, 200 by
    // 150 with ratio 0.5 becomes 200 by 400, is clipped to 200 by 200 and ends as 100 by 200. A
    // ratio of 0 means free and skips this.
    if (r.width() > r.height()) {
      r.size.height = roundAway(r.width() / ratio);
      r = intersect(r, area);
      r.size.width = ratio == 1 ? r.height() : roundAway(r.height() * ratio);
    } else {
      r.size.width = roundAway(r.height() * ratio);
      r = intersect(r, area);
      r.size.height = ratio == 1 ? r.width() : roundAway(r.width() / ratio);
    }
    cropRect_ = r;
  }
  updateCoverRects();
  redraw();
}

oZCropView::TouchType oZCropView::touchTypeAtPoint(Point p) const {
  const Rect& r = cropRect_;
  const auto near = [](Point a, Point b) { return distance(a, b) <= kGripDistance; };
  const auto nearLine = [](double a, double b) { return std::abs(a - b) <= kGripDistance; };
  // The order decides where zones overlap: the centre comes first, so a small rectangle can still
  // be moved, then corners, then edges. For a rectangle at (100, 100) of 200 by 200, (120, 110)
  // takes the top left corner and (200, 130) the top edge.
  if (near(p, {r.midX(), r.midY()})) return Move;
  if (near(p, {r.maxX(), r.maxY()})) return BottomRight;
  if (near(p, {r.minX(), r.minY()})) return TopLeft;
  if (near(p, {r.maxX(), r.minY()})) return TopRight;
  if (near(p, {r.minX(), r.maxY()})) return BottomLeft;
  // Edges compare one coordinate only, so a touch beyond the ends of an edge but level with it
  // takes that edge too.
  if (nearLine(p.y, r.minY())) return Top;
  if (nearLine(p.x, r.minX())) return Left;
  if (nearLine(p.y, r.maxY())) return Bottom;
  if (nearLine(p.x, r.maxX())) return Right;
  if (r.contains(p)) return Move;
  return None;
}

bool oZCropView::isSingleTouch(const plat::ui::Event& event) const {
  // Counts the view's touches in the whole event, not just the changed ones, so a second finger
  // stops the one-finger handlers.
  return event.touchesForView(this).size() == 1;
}

void oZCropView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (!isSingleTouch(event) || touches.empty()) return;
  if (auto d = delegate()) d->cropViewTouched();
  lastTouchPoint_ = touches.front()->locationInView(this);
  // The part is chosen once; later moves keep it however far the finger strays from it.
  currentTouchType_ = touchTypeAtPoint(lastTouchPoint_);
  isDragging_ = currentTouchType_ != None;
  redraw();
}

void oZCropView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (!isSingleTouch(event) || touches.empty() || currentTouchType_ == None) return;
  const Point point = touches.front()->locationInView(this);
  dragBy({point.x - lastTouchPoint_.x, point.y - lastTouchPoint_.y});
  // Advances even when the rectangle was stopped at a bound, so the edge follows again as soon as
  // the finger turns back.
  lastTouchPoint_ = point;
  updateCoverRects();
  redraw();
}

void oZCropView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (!isSingleTouch(event) || touches.empty()) return;
  if (touches.front()->tapCount() >= 2) reset();
  isDragging_ = false;
  if (currentTouchType_ != None) redraw();
  currentTouchType_ = None;
}

void oZCropView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  isDragging_ = false;
  currentTouchType_ = None;
  redraw();
}

void oZCropView::reset() {
  // Cleared before absoluteFromRelative, which would otherwise cut the full rectangle to a square
  // under a ratio of 1.
  aspectRatio_ = 0;
  zoomScale_ = 1;
  relativeCropRect_ = {0, 0, 1, 1};
  absoluteFromRelative();
  if (auto d = delegate()) d->resetZoom();
  updateCoverRects();
  redraw();
}

void oZCropView::dragBy(Point d) {
  const Rect area = workArea();
  const double rho = aspectRatio_;
  const int type = currentTouchType_;
  // Relies on the four corners standing together in TouchType, from TopLeft to BottomRight.
  if (rho != 0 && type >= TopLeft && type <= BottomRight) {
    // The larger movement leads and the other is derived from it. At the top right and bottom left
    // corners growth means opposite signs: with ratio 2, a top right drag of (20, 5) becomes (20,
    // -10), so both edges move outwards.
    const double sign = (type == TopRight || type == BottomLeft) ? -1 : 1;
    if (std::abs(d.x) > std::abs(d.y)) {
      d.y = sign * roundAway(d.x / rho);
    } else {
      d.x = sign * roundAway(d.y * rho);
    }
  }
  // Work happens on copies, and cropRect_ is written only at the end, so the error case leaves it
  // untouched.
  double x = cropRect_.x(), y = cropRect_.y(), w = cropRect_.width(), h = cropRect_.height();
  const Axis across{x, w, area.minX(), area.maxX()};
  const Axis down{y, h, area.minY(), area.maxY()};

  // Height from the width with the bottom edge kept, clipped to the area.
  const auto heightFromWidthUp = [&](bool keepRight) {
    // Right and bottom are noted before anything changes, as the edges to hold. With x 50, w 100,
    // bottom 40, ratio 2 and the area's top at 10, h is 50 and y is -10; clipping leaves h 30, so
    // w becomes 60, y 10 and, with the right kept, x 90.
    const double right = x + w, bottom = y + h;
    h = roundAway(w / rho);
    y = bottom - h;
    h = intersect({x, y, w, h}, area).height();
    w = h * rho;
    x = keepRight ? right - w : x;
    y = bottom - h;
  };
  const auto heightFromWidthDown = [&] {
    // The top edge stays and the clipped height sets the width: at y 190 with w 100, ratio 2 and
    // the area ending at 210, h goes from 50 to 20 and w to 40.
    const Rect clipped = intersect({x, y, w, roundAway(w / rho)}, area);
    x = clipped.x();
    y = clipped.y();
    h = clipped.height();
    w = roundAway(h * rho);
  };

  switch (type) {
    case Top: {
      dragStartEdge(down, d.y);
      if (rho == 0) break;
      const double oldW = w;
      w = h * rho;
      // The width grows or shrinks equally on both sides: from 100 to 120 it moves x back by 10.
      // If that leaves the area, the height gives way at the dragged top edge and the bottom
      // stays.
      x -= (w - oldW) / 2;
      pullBackInside(across, down, 1 / rho, true);
      break;
    }
    case Left: {
      dragStartEdge(across, d.x);
      if (rho == 0) break;
      const double oldH = h;
      h = roundAway(w / rho);
      y -= roundAway(w / rho - oldH) / 2;
      pullBackInside(down, across, rho, true);
      break;
    }
    case Bottom: {
      dragEndEdge(down, d.y);
      if (rho == 0) break;
      const double oldW = w;
      w = roundAway(h * rho);
      x -= (h * rho - oldW) / 2;
      // Passing false takes the lost height from the dragged bottom edge, so the top stays where
      // it was.
      pullBackInside(across, down, 1 / rho, false);
      break;
    }
    case Right: {
      dragEndEdge(across, d.x);
      if (rho == 0) break;
      const double oldH = h;
      h = roundAway(w / rho);
      y -= (w / rho - oldH) / 2;
      pullBackInside(down, across, rho, false);
      break;
    }
    case TopLeft:
      dragStartEdge(across, d.x);
      dragStartEdge(down, d.y);
      if (rho != 0) heightFromWidthUp(true);
      break;
    case TopRight:
      dragEndEdge(across, d.x);
      dragStartEdge(down, d.y);
      if (rho != 0) heightFromWidthUp(false);
      break;
    case BottomLeft:
      dragStartEdge(across, d.x);
      dragEndEdge(down, d.y);
      if (rho != 0) heightFromWidthDown();
      break;
    case BottomRight:
      dragEndEdge(across, d.x);
      dragEndEdge(down, d.y);
      if (rho != 0) heightFromWidthDown();
      break;
    case Move:
      moveInside(across, d.x);
      moveInside(down, d.y);
      break;
    default:
      plat::logError("Crop view dragged with touch type {}", type);
      return;
  }
  // The lower limit for drags of the far edge, which dragEndEdge doesn't keep itself.
  cropRect_ = {x, y, std::max(w, kMinimumSide), std::max(h, kMinimumSide)};
}

void oZCropView::scale(plat::ui::PinchGestureRecognizer& pinch) {
  const auto state = pinch.state();
  if (state == plat::ui::GestureState::Began) {
    lastScale_ = 1;
    isDragging_ = false;
    if (auto d = delegate()) d->cropViewTouched();
  }
  if (state == plat::ui::GestureState::Began || state == plat::ui::GestureState::Changed) {
    // The factor is 1 plus the change in the pinch's scale since the last event: going from 1.2 to
    // 1.5 sends 1.3.
    const float factor = (static_cast<float>(pinch.scale()) - lastScale_) + 1;
    lastScale_ = static_cast<float>(pinch.scale());
    if (auto d = delegate()) d->scaleImage(factor);
    // The view's own record of the zoom, held between 1 and 10, which the size label divides by;
    // the delegate receives the factor unclamped.
    zoomScale_ = std::min(std::max(zoomScale_ * factor, 1.0f), kMaximumZoom);
  }
  if (state == plat::ui::GestureState::Ended || state == plat::ui::GestureState::Cancelled) {
    lastScale_ = 1;
    isDragging_ = false;
  }
  redraw();
}

void oZCropView::move(plat::ui::PanGestureRecognizer& pan) {
  const Point t = pan.translationInView(this);
  switch (pan.state()) {
    case plat::ui::GestureState::Began:
      lastTransPoint_ = t;
      isDragging_ = false;
      redraw();
      if (auto d = delegate()) d->cropViewTouched();
      break;
    case plat::ui::GestureState::Changed: {
      const Rect f = frame();
      // Only the difference from the last translation is sent: 22 points in a frame 220 wide is
      // 0.1.
      const Size movement{static_cast<float>((t.x - lastTransPoint_.x) / f.width()),
                          static_cast<float>((t.y - lastTransPoint_.y) / f.height())};
      lastTransPoint_ = t;
      if (auto d = delegate()) d->moveImage(movement);
      break;
    }
    case plat::ui::GestureState::Ended:
    case plat::ui::GestureState::Cancelled:
      lastTransPoint_ = center();
      redraw();
      break;
    default:
      break;
  }
}

bool oZCropView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer&) {
  // Refuses when the pan asks and agrees for any other recognizer, the pinch included.
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&asking) == nullptr;
}

std::optional<std::string> oZCropView::getCropSizeAsString() const {
  // A side under half a pixel would round to 0, so there is no label.
  if (cropImageSize_.width < 0.5 || cropImageSize_.height < 0.5) return std::nullopt;
  double width = 0, height = 0;
  // A pixel format fixes the output size, so neither the rectangle nor the zoom enters the label.
  if (aspectInfo_ && aspectInfo_->isPixelFormat()) {
    width = aspectInfo_->width();
    height = aspectInfo_->height();
  } else {
    double relW = relativeCropRect_.width(), relH = relativeCropRect_.height();
    // Zooming in shows less of the photo in the same rectangle: 1024 by 768 with fractions of 0.5
    // at zoom 2 gives "256x192".
    width = cropImageSize_.width * relW / zoomScale_;
    height = cropImageSize_.height * relH / zoomScale_;
    if (aspectRatio_ == 1) width = height = std::min(width, height);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d", static_cast<int>(roundAway(width)),
                static_cast<int>(roundAway(height)));
  return text;
}

void oZCropView::drawOnContextWithZoomScale(GraphicsContext& context, float zoom) const {
  // Covers and fractions are used as last stored, so updateCoverRects must have run since
  // cropRect_ last changed.
  KPCropFrameDrawing::draw(context,
                           {cropRect_,
                            {leftCoverRect_, rightCoverRect_, topCoverRect_, bottomCoverRect_},
                            workArea(),
                            getCropSizeAsString()},
                           zoom);
}

void oZCropView::addGripOnContextAtPointWithZoomScaleOfSize(GraphicsContext& context, Point point, float zoom,
                                                            double size) const {
  GraphicsContext::StateSaver saver(context);
  // Divided by the zoom so the grip looks equally large in a context scaled by it: size 10 at zoom
  // 2 is drawn 5 wide.
  const double side = size / zoom;
  const Rect grip{point.x - side / 2, point.y - side / 2, side, side};
  context.setFillColor(isDragging_ ? Color{1, 0.8, 0, 1} : Color::white(0.6));
  context.fillRect(grip);
  context.setStrokeColor(Color::white());
  context.setLineWidth(1 / zoom);
  context.strokeRect(grip);
}
