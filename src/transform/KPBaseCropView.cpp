/*
 * Turns touches into edits of a crop rectangle held in view points and clamped to the image
 * rectangle. A touch first picks a grip, each move passes through dragBy, and changed then
 * rebuilds the covers and the fractions. Points and fractions are two copies of one crop: gestures
 * write the points, while layout and outside callers go from the fractions back to points. That
 * direction matters, because rebuilding the covers also overwrites the fractions from whatever
 * points are current.
 */
#include "transform/KPBaseCropView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Invariant.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "transform/KPBaseCropViewDelegate.h"
#include "transform/KPCropFrameDrawing.h"

using plat::Point;
using plat::Rect;
using plat::Size;

namespace {

float distance(Point a, Point b) {
  return std::hypot(static_cast<float>(a.x - b.x), static_cast<float>(a.y - b.y));
}

// Rectangles that don't overlap give a zero-sized result rather than negative sides.
Rect intersect(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.minX(), b.minX());
  const double y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX());
  const double y1 = std::min(a.maxY(), b.maxY());
  if (x1 < x0 || y1 < y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// One axis of the rectangle (start and length, changed in place) and the
// image's bounds along it.
struct Span {
  // References into the caller's rectangle, so the helpers below edit it directly and a Span must
  // not outlive it.
  double& start;
  double& length;
  double lower;
  double upper;
};

// The near edge follows the finger up to the image; the far edge stays.
void dragNearEdge(const Span& s, double delta) {
  // Taken before start changes, since it is the anchor. Start 10, length 50 and delta 100 give
  // start 110 and length -50; the minimum then makes it length 2, start 58.
  const double far = s.start + s.length;
  s.start = std::max(s.start + delta, s.lower);
  s.length = far - s.start;
  if (s.length < KPBaseCropView::kMinimumSide) {
    s.length = KPBaseCropView::kMinimumSide;
    s.start = far - s.length;
  }
}

// The far edge follows the finger up to the image's edge: right and bottom
// alike reach it, so a full-size crop stays possible.
void dragFarEdge(const Span& s, double delta) {
  s.length = std::min(s.length + delta, s.upper - s.start);
  // An inward drag past the near edge makes the length negative; it comes back as the minimum
  // side.
  s.length = std::max(s.length, KPBaseCropView::kMinimumSide);
}

// The length never changes here. With bounds 0 to 100, start 50, length 40 and delta 30, the start
// goes to 80 and is pulled back to 60.
void moveInside(const Span& s, double delta) {
  s.start = std::max(s.start + delta, s.lower);
  if (s.start + s.length > s.upper) s.start = s.upper - s.length;
}

// A length grown about its middle is pulled back inside on both sides; the
// dragged span gives up `perPoint` for each point, on its dragged side.
void pullInside(const Span& s, const Span& dragged, double perPoint, bool draggedNear) {
  double overflow = 0;
  if (s.start < s.lower) overflow = static_cast<float>(s.lower - s.start);
  if (s.start + s.length > s.upper)
    overflow = std::max(overflow, static_cast<double>(static_cast<float>(s.start + s.length - s.upper)));
  if (overflow <= 0) return;
  s.start += overflow;
  // The larger overflow comes off both ends, which keeps the middle in place. With bounds 0 to
  // 100, start -5, length 110 and perPoint 0.5, the overflow is 5: this span becomes 0 to 100 and
  // the dragged one loses 5, so 110 by 55 turns into 100 by 50 at ratio 2.
  s.length -= 2 * overflow;
  const double given = 2 * overflow * perPoint;
  dragged.length -= given;
  if (draggedNear) dragged.start += given;
}

}  // namespace

KPBaseCropView::KPBaseCropView(Rect frame) : KPHomeToolView(frame) {
  setOpaque(false);
  setBackgroundColor(plat::graphics::Color::clear());
}

void KPBaseCropView::didMake() {
  // With an empty frame the setup is left to the first layoutSubviews.
  if (bounds().size.width > 0 && bounds().size.height > 0) initData();
}

// Asked afresh on each call and not cached, because the image moves on screen while the fractions
// stay put.
Rect KPBaseCropView::imageRect() const {
  if (imageRectProvider_) return imageRectProvider_();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  return geometry ? geometry->getImageRectOnScreen() : bounds();
}

void KPBaseCropView::initData() {
  // Runs once until resetCropRect clears the flag; a second run would replace the user's crop with
  // the full image.
  if (mDataInitialized_) return;
  mDataInitialized_ = true;
  cropRect_ = imageRect();
  setupCoverRects();
}

void KPBaseCropView::layoutSubviews() {
  initData();
  // Must come before setupCoverRects, which would otherwise derive new fractions from old points
  // against the new image rectangle and shift the crop.
  computeAbsoluteCropRect();
  setupCoverRects();
  setNeedsDisplay();
}

void KPBaseCropView::computeRelativeCropRect() {
  const Rect image = imageRect();
  // An empty image would divide by zero; the last good fractions are kept instead.
  if (image.width() <= 0 || image.height() <= 0) return;
  relativeCropRect_ = {(cropRect_.x() - image.x()) / image.width(),
                       (cropRect_.y() - image.y()) / image.height(), cropRect_.width() / image.width(),
                       cropRect_.height() / image.height()};
}

void KPBaseCropView::computeAbsoluteCropRect() {
  const Rect image = imageRect();
  const Rect& f = relativeCropRect_;
  cropRect_ = {image.x() + f.x() * image.width(), image.y() + f.y() * image.height(),
               f.width() * image.width(), f.height() * image.height()};
}

void KPBaseCropView::setupCoverRects() {
  const Rect i = imageRect();
  const Rect& c = cropRect_;
  // Left and right covers take the full image height, top and bottom only the crop's width. They
  // don't overlap, so a translucent fill is not darkened twice.
  covers_ = {
      Rect{i.x(), i.y(), c.x() - i.x(), i.height()}, Rect{c.maxX(), i.y(), i.maxX() - c.maxX(), i.height()},
      Rect{c.x(), i.y(), c.width(), c.y() - i.y()}, Rect{c.x(), c.maxY(), c.width(), i.maxY() - c.maxY()}};
  computeRelativeCropRect();
}

Rect KPBaseCropView::getCropRect() const {
  return relativeCropRect_;
}

void KPBaseCropView::changed() {
  setupCoverRects();
  setNeedsDisplay();
}

void KPBaseCropView::setCropRect(Rect fractions) {
  // Counts as initialised, so a later layout doesn't reset this crop to the full image.
  mDataInitialized_ = true;
  relativeCropRect_ = fractions;
  computeAbsoluteCropRect();
  changed();
}

void KPBaseCropView::resetCropRect() {
  mDataInitialized_ = false;
  initData();
  setNeedsDisplay();
}

void KPBaseCropView::syncWithLayer() {
  computeAbsoluteCropRect();
  changed();
}

void KPBaseCropView::setAspectRatio(double ratio) {
  aspectRatio_ = ratio;
  // Zero means a free ratio and leaves the rectangle as it is.
  if (ratio == 0) return;
  Rect r = cropRect_;
  const Rect image = imageRect();
  // The longer side leads and the top-left corner stays. At ratio 1 a 200 by 100 crop at the
  // origin of a 300 by 150 image asks for height 200, is cut to 150, and its width is then redone
  // as 150.
  if (r.width() > r.height()) {
    r.size.height = r.width() / ratio;
    r = intersect(r, image);
    r.size.width = r.height() * ratio;
  } else {
    r.size.width = r.height() * ratio;
    r = intersect(r, image);
    r.size.height = r.width() / ratio;
  }
  cropRect_ = r;
  changed();
}

std::string KPBaseCropView::getCropSizeAsString() const {
  char text[64];
  // Each side is rounded to a whole pixel: fractions 0.5 and 0.25 of a 4000 by 3000 image read
  // "2000x750".
  std::snprintf(text, sizeof text, "%dx%d",
                static_cast<int>(std::round(cropImageSize_.width * relativeCropRect_.width())),
                static_cast<int>(std::round(cropImageSize_.height * relativeCropRect_.height())));
  return text;
}

KPBaseCropView::TouchType KPBaseCropView::getTouchType(Point p) const {
  const Rect& r = cropRect_;
  const auto near = [](Point a, Point b) { return distance(a, b) <= kGripDistance; };
  const auto nearLine = [](double a, double b) { return std::abs(a - b) <= kGripDistance; };
  // Order decides between overlapping grips. The centre wins first, so a 40-point square, whose
  // corners lie about 28 points from its middle, moves instead of resizing. Corners precede edges
  // because a point at a corner is also near two edge lines.
  if (near(p, {r.midX(), r.midY()})) return Move;
  if (near(p, {r.maxX(), r.maxY()})) return BottomRight;
  if (near(p, {r.minX(), r.minY()})) return TopLeft;
  if (near(p, {r.maxX(), r.minY()})) return TopRight;
  if (near(p, {r.minX(), r.maxY()})) return BottomLeft;
  if (nearLine(p.y, r.minY())) return Top;
  if (nearLine(p.x, r.minX())) return Left;
  if (nearLine(p.y, r.maxY())) return Bottom;
  if (nearLine(p.x, r.maxX())) return Right;
  if (r.contains(p)) return Move;
  return None;
}

void KPBaseCropView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (touches.empty()) return;
  lastTouchPoint_ = touches.front()->locationInView(this);
  currentTouchType_ = getTouchType(lastTouchPoint_);
  isDragging_ = currentTouchType_ != None;
}

void KPBaseCropView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (touches.empty() || currentTouchType_ == None) return;
  const Point point = touches.front()->locationInView(this);
  dragBy({point.x - lastTouchPoint_.x, point.y - lastTouchPoint_.y});
  // Advances even when the drag was clamped, so the next delta counts from the finger's latest
  // position.
  lastTouchPoint_ = point;
  changed();
}

void KPBaseCropView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  const bool doubleTap = !touches.empty() && touches.front()->tapCount() >= 2;
  // A double tap restores the full image and reports even if the touch held no grip.
  if (doubleTap) {
    cropRect_ = imageRect();
    changed();
  }
  if (doubleTap || currentTouchType_ != None) report();
  isDragging_ = false;
  currentTouchType_ = None;
}

void KPBaseCropView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  // A cancelled gesture keeps the crop as dragged and reports it; nothing is rolled back.
  if (currentTouchType_ != None) report();
  isDragging_ = false;
  currentTouchType_ = None;
}

void KPBaseCropView::report() {
  // Sends the fractions, so changed must have run since the last edit. A delegate that is gone is
  // skipped.
  if (const auto target = delegate()) target->baseCropViewRectChangedRect(*this, relativeCropRect_);
}

void KPBaseCropView::dragBy(Point d) {
  const auto rho = static_cast<float>(aspectRatio_);
  const int type = currentTouchType_;
  if (rho != 0 && isTouchTypeCorner(type)) {
    // Outward is outward whichever way the finger goes.
    const double sign = (type == TopRight || type == BottomLeft) ? -1 : 1;
    // The larger movement leads and the other axis follows from the ratio. At ratio 2 a TopRight
    // drag of (10, -3) becomes (10, -5): 10 wider and 5 higher.
    if (std::abs(d.x) > std::abs(d.y)) {
      d.y = sign * d.x / rho;
    } else {
      d.x = sign * d.y * rho;
    }
  }
  const Rect image = imageRect();
  // Edited as a copy through the two spans; an unexpected touch type returns with the stored crop
  // untouched.
  Rect r = cropRect_;
  const Span across{r.origin.x, r.size.width, image.minX(), image.maxX()};
  const Span down{r.origin.y, r.size.height, image.minY(), image.maxY()};
  switch (type) {
    case Top:
      dragNearEdge(down, d.y);
      break;
    case Left:
      dragNearEdge(across, d.x);
      break;
    case Bottom:
      dragFarEdge(down, d.y);
      break;
    case Right:
      dragFarEdge(across, d.x);
      break;
    case TopLeft:
      dragNearEdge(across, d.x), dragNearEdge(down, d.y);
      break;
    case TopRight:
      dragFarEdge(across, d.x), dragNearEdge(down, d.y);
      break;
    case BottomLeft:
      dragNearEdge(across, d.x), dragFarEdge(down, d.y);
      break;
    case BottomRight:
      dragFarEdge(across, d.x), dragFarEdge(down, d.y);
      break;
    case Move:
      moveInside(across, d.x), moveInside(down, d.y);
      break;
    default:
      plat::reportInvariant("KPBaseCropView::dragBy", "dragged with touch type {}", type);
      return;
  }
  // Runs after the clamping above, which treats each axis alone and can break the ratio. The range
  // test relies on the order of TouchType.
  if (rho != 0 && type >= Top && type <= Right) dragEdgeAtRatio(r, d, image);
  if (rho != 0 && isTouchTypeCorner(type)) dragCornerAtRatio(r, d, image);
  r.size.width = std::max(r.width(), kMinimumSide);
  r.size.height = std::max(r.height(), kMinimumSide);
  cropRect_ = r;
}

// The cross dimension follows the dragged one about its centre line; what
// spills over the image is taken back from the dragged side.
void KPBaseCropView::dragEdgeAtRatio(Rect& r, Point, const Rect& image) const {
  const auto rho = static_cast<float>(aspectRatio_);
  const Span across{r.origin.x, r.size.width, image.minX(), image.maxX()};
  const Span down{r.origin.y, r.size.height, image.minY(), image.maxY()};
  const int type = currentTouchType_;
  if (type == Top || type == Bottom) {
    const double oldWidth = r.width();
    r.size.width = r.height() * rho;
    // Half the growth goes to each side: at ratio 1.5, height 60 to 80 widens 90 to 120 and moves
    // the left edge 15 outward.
    r.origin.x -= (r.width() - oldWidth) / 2;
    pullInside(across, down, 1 / rho, type == Top);
  } else {
    const double oldHeight = r.height();
    r.size.height = r.width() / rho;
    r.origin.y -= (r.height() - oldHeight) / 2;
    pullInside(down, across, rho, type == Left);
  }
}

void KPBaseCropView::dragCornerAtRatio(Rect& r, Point, const Rect& image) const {
  const auto rho = static_cast<float>(aspectRatio_);
  const int type = currentTouchType_;
  const bool topCorner = type == TopLeft || type == TopRight;
  // Read before the sides change, because they are the anchors for the corners opposite.
  const double right = r.maxX();
  const double bottom = r.maxY();
  r.size.height = r.width() / rho;
  if (topCorner) r.origin.y = bottom - r.height();
  // Height derived from width may pass the image edge, so it is trimmed and the width derived
  // again. At ratio 1, a BottomRight crop of 120 by 100 at the origin of a 200 by 100 image asks
  // for height 120, is cut to 100 and ends 100 by 100.
  r = intersect(r, image);
  r.size.width = r.height() * rho;
  if (type == TopLeft) r.origin.x = right - r.width();
}

void KPBaseCropView::drawOnContextWithZoomScale(plat::graphics::GraphicsContext& context, float zoom) const {
  KPCropFrameDrawing::draw(context, {cropRect_, covers_, std::nullopt, getCropSizeAsString()}, zoom);
}
