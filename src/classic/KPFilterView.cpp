/*
 * Follows a finger from touch to lift, holds a short touch back as a pending tap, and works out
 * and strokes the current layer's outline. A lift that passes the tap test stores its touches and
 * event and starts a timer; a new touch, a real move or a cancel drops all three. Drawing
 * recomputes the corners each time: the layer's placement in the canvas image is converted to
 * fractions of this view, then to four points, then turned.
 */
#include "classic/KPFilterView.h"

#include <cmath>

#include "classic/KPFilterViewDelegate.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "core/oZWeakTimer.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/Invariant.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"

#include <fmt/format.h>

using plat::Point;

KPFilterView::KPFilterView(plat::Rect frame) : View(frame) {
  setBackgroundColor(plat::graphics::Color::clear());
  setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  setUserInteractionEnabled(false);
}

void KPFilterView::setDisabledDrawLayerBoundary(bool disabled) {
  disabledDrawLayerBoundary_ = disabled;
  setNeedsDisplay();
}

void KPFilterView::cancelPendingTap() {
  if (tapTimer_) tapTimer_->invalidate();
  tapTimer_.reset();
  tapTouches_.clear();
  tapEvent_.reset();
}

void KPFilterView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (!touches.empty()) {
    beginLocation_ = touches.front()->locationInView(this);
    lastTouchPoint_ = beginLocation_;
  }
  cancelPendingTap();
  if (const auto target = delegate()) target->filterViewTouched();
  moveCount_ = 0;
  setNeedsDisplay();
  View::touchesBeganWithEvent(touches, event);
}

void KPFilterView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (touches.empty()) return;
  const Point location = touches.front()->locationInView(this);
  // A move that did not move is not passed on either.
  if (location == lastTouchPoint_) return;
  lastTouchPoint_ = location;
  // Real moves are counted, so a finger that wanders and comes back to its start still fails the
  // tap test once it has made 50 of them.
  ++moveCount_;
  cancelPendingTap();
  if (shouldDraw()) setNeedsDisplay();
  View::touchesMovedWithEvent(touches, event);
}

void KPFilterView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (!touches.empty()) {
    const auto& touch = touches.front();
    const Point end = touch->locationInView(this);
    // The second lift of a double tap has a tap count of 2 and starts no timer, and its touch-down
    // has already cancelled the first one's. The distance must stay below 2: a lift 1.5 away is a
    // tap, one exactly 2 away is not.
    const bool tap = !oZAppData::getAppData()->isClassicVersion() && touch->tapCount() == 1 &&
                     moveCount_ <= kMaxTapMoves &&
                     oZUtility::distanceOfPointFromPoint(beginLocation_, end) < kMaxTapDistance;
    if (tap) {
      cancelPendingTap();
      tapTouches_ = touches;
      tapEvent_ = event;
      tapTimer_ = oZWeakTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
          kTapDelay, std::static_pointer_cast<KPFilterView>(shared_from_this()),
          &KPFilterView::fireViewTappedEvent, plat::Value{}, false);
    }
  }
  setNeedsDisplay();
  View::touchesEndedWithEvent(touches, event);
}

void KPFilterView::touchesCancelledWithEvent(const plat::ui::TouchList& touches,
                                             const plat::ui::Event& event) {
  moveCount_ = 0;
  cancelPendingTap();
  setNeedsDisplay();
  View::touchesCancelledWithEvent(touches, event);
}

void KPFilterView::fireViewTappedEvent() {
  if (!tapEvent_) return;
  // The pending state is taken out and cleared before the delegate runs, so a delegate that
  // cancels a tap cannot alter the arguments it was given. Moving out of tapEvent_ leaves the
  // optional engaged, hence the reset; without it a second call would pass the check above.
  const auto touches = std::move(tapTouches_);
  const auto event = std::move(*tapEvent_);
  tapTimer_.reset();
  tapTouches_.clear();
  tapEvent_.reset();
  if (const auto target = delegate()) target->filterViewTappedWithEvent(touches, event);
}

// Finds the edges of the zoomed, panned image in this view, cut to whole numbers, and rescales the
// placement to them. Offsets count from the right and bottom edges. With a view 100 wide, an image
// from 10 to 90, no pan and zoom 1, tx is 10, fx 90 and sw 80; scale 0.5 and offset 0.25 become
// 0.4 and (100 + 20 - 10 - 80) / 100 = 0.3. At zoom 2, mx is -40 and the edges move to -30 and
// 130, still centred on 50.
oZBlendInfo KPFilterView::getInternalBlendInfoBoundRectContentOffsetZoomScale(const oZBlendInfo& info,
                                                                              plat::Rect boundRect,
                                                                              Point contentOffset,
                                                                              float zoomScale) const {
  const auto W = bounds().size.width;
  const auto H = bounds().size.height;
  const float half = (1 - zoomScale) / 2;
  const float mx = static_cast<float>(boundRect.size.width) * half;
  const float my = static_cast<float>(boundRect.size.height) * half;
  const double tx = std::trunc(contentOffset.x + mx + std::trunc(boundRect.origin.x));
  const double ty = std::trunc(contentOffset.y + my + std::trunc(boundRect.origin.y));
  const double fx = std::trunc(contentOffset.x - mx +
                               std::trunc(static_cast<float>(boundRect.origin.x + boundRect.size.width)));
  const double fy = std::trunc(contentOffset.y - my +
                               std::trunc(static_cast<float>(boundRect.origin.y + boundRect.size.height)));
  const double sw = fx - tx;
  const double sh = fy - ty;
  oZBlendInfo internal = info;
  if (W <= 0 || H <= 0) return internal;
  internal.scale = {info.scale.width * sw / W, info.scale.height * sh / H};
  internal.offset = {(W + info.offset.x * sw - tx - sw) / W, (H + info.offset.y * sh - ty - sh) / H};
  return internal;
}

// Continuing that example, scale 0.4 and offset 0.3 give bw 40 and a left edge at (1 - 0.3) * 100
// - 40 = 30, so the rectangle ends at 70, a quarter of the image's width short of its right edge.
void KPFilterView::convertInternalBlendInfoToVertices(const oZBlendInfo& internal) {
  const auto W = bounds().size.width;
  const auto H = bounds().size.height;
  const double bw = internal.scale.width * W;
  const double bh = internal.scale.height * H;
  const Point p{(1 - internal.offset.x) * W - bw, (1 - internal.offset.y) * H - bh};
  vertices_ = {Point{p.x, p.y}, Point{p.x + bw, p.y}, Point{p.x + bw, p.y + bh}, Point{p.x, p.y + bh}};
  Point centre;
  for (const auto& v : vertices_) centre = {centre.x + v.x / 4, centre.y + v.y / 4};
  for (auto& v : vertices_) v = oZUtility::rotatePointWithMidPointWithAngle(v, centre, internal.angle);
}

void KPFilterView::convertBlendInfoToVertices() {
  auto& stack = oZAppData::getAppData()->layerStack();
  oZBlendInfo info{};
  // Cleared on each call, so one bad index does not suppress later outlines. An empty stack is no
  // error: it keeps the default placement.
  outlineInvalid_ = false;
  const int count = stack.numberOfLayers();
  if (count > 0) {
    const int index = stack.currentLayerIndex();
    if (index < 0 || index >= count) {
      plat::CrashReporter::log(fmt::format("All gone wrong, layer index = {}, total = {}", index, count));
      plat::reportInvariant("KPFilterView::convertBlendInfoToVertices",
                            "current layer index {} names no layer of {}", index, count);
      outlineInvalid_ = true;
      vertices_ = {};
      return;
    }
    info = stack.layerAtIndex(index)->blendInfo();
  }
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto zoom = geometry->zoomInfo();
  convertInternalBlendInfoToVertices(getInternalBlendInfoBoundRectContentOffsetZoomScale(
      info, geometry->getImageRect(), zoom.contentOffset, zoom.zoomScale));
}

bool KPFilterView::shouldDraw() const {
  const auto appData = oZAppData::getAppData();
  return appData->displayLayerBorundary() && !appData->viewOnlyLayer() && !disabledDrawLayerBoundary_;
}

void KPFilterView::draw(plat::graphics::GraphicsContext& context) {
  drawOnContextWithZoomScale(context, 1.0);
}

void KPFilterView::drawOnContextWithZoomScale(plat::graphics::GraphicsContext& context, double zoomScale) {
  if (!shouldDraw()) return;
  convertBlendInfoToVertices();
  if (outlineInvalid_) return;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setShouldAntialias(true);
  auto colour = oZSettings::getSettings().getSchemeColorPrimary();
  colour.alpha = 1;
  context.setStrokeColor(colour);
  // Thinner in a magnified context so that it looks the same: at zoom 3 the width is 1.5 / 3 =
  // 0.5, which shows as 1.5.
  context.setLineWidth(kLineWidth / zoomScale);
  drawRectangleOnContextWithZoomScale(context, zoomScale);
}

void KPFilterView::drawRectangleOnContextWithZoomScale(plat::graphics::GraphicsContext& context,
                                                       double /*zoomScale*/) {
  plat::graphics::Path path;
  path.moveTo(vertices_[0]);
  for (size_t i = 1; i < vertices_.size(); ++i) path.lineTo(vertices_[i]);
  path.closeSubpath();
  context.stroke(path);
}
