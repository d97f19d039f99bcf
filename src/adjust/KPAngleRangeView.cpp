/*
 * Turns a finger's position into a pointer angle and draws the pointer with its two range marks. A
 * touch reports to the delegate in a fixed order: will change, changing for each move, then
 * changed, whether the touch ended or was cancelled. The delegate is held weakly and locked for
 * each call, so the dial still turns when its owner is gone.
 */
#include "adjust/KPAngleRangeView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/oZUtility.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"

using plat::Point;
using plat::graphics::Color;
using plat::graphics::GraphicsContext;
namespace ui = plat::ui;

KPAngleRangeView::KPAngleRangeView(plat::Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
}

// Stores the angle as given, without wrapping it, and does not tell the delegate; only the touch
// handlers do that.
void KPAngleRangeView::setAngle(double angle) {
  angle_ = angle;
  setNeedsDisplay();
}

void KPAngleRangeView::setRange(double range) {
  range_ = range;
  setNeedsDisplay();
}

double KPAngleRangeView::angleForPoint(Point point) const {
  const plat::Size size = bounds().size;
  float dx = float(point.x - size.width / 2);
  if (dx == 0) dx = 0.001f;
  const float dy = float(point.y - size.height / 2);
  float angle = std::atan(dy / dx);
  // atan cannot tell opposite directions apart, so the left half gets half a turn more. In a 100 x
  // 100 view a touch at (0, 50) gives atan(0) + pi = pi, and one at (50, 100) has dx 0.001 and
  // gives just under pi/2.
  if (point.x < size.width / 2) angle += std::numbers::pi_v<float>;
  return double(angle);
}

void KPAngleRangeView::touchesBeganWithEvent(const ui::TouchList& touches, const ui::Event& event) {
  // Kept before the delegate is called, so that it can already read startAngle() there. A touch
  // without a move leaves the angle as it was.
  startAngle_ = angle_;
  if (const auto host = delegate()) host->angleWillChange(*this);
  View::touchesBeganWithEvent(touches, event);
}

void KPAngleRangeView::touchesMovedWithEvent(const ui::TouchList& touches, const ui::Event& event) {
  if (!touches.empty()) {
    setAngle(angleForPoint(touches.front()->locationInView(this)));
    if (const auto host = delegate()) host->angleChanging(*this, angle_);
  }
  View::touchesMovedWithEvent(touches, event);
}

void KPAngleRangeView::touchesEndedWithEvent(const ui::TouchList& touches, const ui::Event& event) {
  finishTurn();
  View::touchesEndedWithEvent(touches, event);
}

void KPAngleRangeView::touchesCancelledWithEvent(const ui::TouchList& touches, const ui::Event& event) {
  finishTurn();
  View::touchesCancelledWithEvent(touches, event);
}

void KPAngleRangeView::finishTurn() {
  if (const auto host = delegate()) host->angleChanged(*this, angle_);
}

void KPAngleRangeView::drawLineOnContextFromPointToPointWithZoomScale(GraphicsContext& context, Point from,
                                                                      Point to, float zoomScale) {
  plat::graphics::Path line;
  line.moveTo(from);
  line.lineTo(to);
  GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(Color::black(0.2));
  context.setLineWidth(3.0 / double(zoomScale));
  context.stroke(line);
  // The narrower light stroke must come second: it covers the middle of the dark one and leaves a
  // dark edge of 0.5 / zoom on each side.
  context.setStrokeColor(Color::white(0.6));
  context.setLineWidth(2.0 / double(zoomScale));
  context.stroke(line);
}

void KPAngleRangeView::draw(GraphicsContext& context) {
  const plat::Size size = bounds().size;
  GraphicsContext::StateSaver saver(context);
  context.translateBy(size.width / 2, size.height / 2);
  // Everything below is drawn as if the pointer lay along the x axis, so the marks turn with it.
  context.rotateBy(angle_);
  const float radius = float(std::min(size.width, size.height) / 2);
  // Half the opening, to either side of the pointer: a range of 0.5 gives pi/4, so the marks stand
  // pi/2 apart.
  const float halfWidth = float(range_) * std::numbers::pi_v<float> / 2;
  const Point inner{double(radius / 2), 0};
  const Point outer{double(radius), 0};
  drawLineOnContextFromPointToPointWithZoomScale(context, {0, 0}, outer, 1);
  for (const float turn : {-halfWidth, halfWidth}) {
    drawLineOnContextFromPointToPointWithZoomScale(
        context, oZUtility::rotatePointWithMidPointWithAngle(inner, {}, turn),
        oZUtility::rotatePointWithMidPointWithAngle(outer, {}, turn), 1);
  }
}
