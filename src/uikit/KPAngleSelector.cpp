/*
 * Turns sideways drags into an angle and draws the ruler that shows it. Each move adds to angle_,
 * derives publishedAngle_ from it, tells the delegate and asks for a redraw. Drawing reads the
 * published value, so ruler and reports agree. Ended and cancelled touches share finishChange(),
 * which closes what touchesBegan opened.
 */
#include "uikit/KPAngleSelector.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/oZSettings.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Touch.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::graphics::GraphicsContext;

namespace {

constexpr double kMarkStep = 2.5 * std::numbers::pi / 180;
// The apex is at y 36 and the base is 10 wide, so 36 + 10 * sqrt(3) / 2 makes the triangle
// equilateral.
constexpr double kTriangleBase = 44.66025403784438;
constexpr Color kRulerColor = Color::white(0.7);

}  // namespace

KPAngleSelector::KPAngleSelector(Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
}

void KPAngleSelector::setAngle(double angle) {
  // Both angles are taken as given, without the clamp or snap of a drag: 0.005 stays published as
  // 0.005 until the next move.
  angle_ = angle;
  publishedAngle_ = angle;
}

void KPAngleSelector::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  View::touchesBeganWithEvent(touches, event);
  if (touches.empty()) return;
  lastPoint_ = touches.front()->locationInView(this);
  if (auto d = delegate()) d->angleSelectorAngleWillChange(*this, publishedAngle_);
  changing_ = true;
}

void KPAngleSelector::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  View::touchesMovedWithEvent(touches, event);
  if (touches.empty()) return;
  const Point point = touches.front()->locationInView(this);
  const double width = bounds().size.width;
  // On a width of 300, 30 points to the left add 2 * 0.785 * 30 / 300 = 0.157 radian, or 9
  // degrees. Clamping the running angle drops any overshoot, so dragging back responds at once.
  angle_ = std::clamp(angle_ + 2 * maxDeltaAngle_ * (lastPoint_.x - point.x) / width, -kMaxAngle, kMaxAngle);
  const double before = publishedAngle_;
  publishedAngle_ = angle_;
  // Going from 0.02 to 0.006 publishes 0 and ticks; going on to -0.004 finds 0 already published
  // and stays silent; -0.012 is then published as it is.
  if (std::fabs(angle_) < kSnapAngle) {
    publishedAngle_ = 0;
    if (std::fabs(before) >= 0.001) impactGenerator_.impactOccurred();
  }
  if (auto d = delegate()) d->angleSelectorAngleChanging(*this, publishedAngle_);
  lastPoint_ = point;
  setNeedsDisplay();
}

void KPAngleSelector::touchesEndedWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  View::touchesEndedWithEvent(touches, event);
  finishChange();
}

void KPAngleSelector::touchesCancelledWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  View::touchesCancelledWithEvent(touches, event);
  finishChange();
}

void KPAngleSelector::finishChange() {
  // Without a begun change nothing is reported. The flag is cleared after the call, so the
  // delegate still sees changing() as true.
  if (changing_) {
    if (auto d = delegate()) d->angleSelectorAngleChanged(*this, publishedAngle_);
  }
  changing_ = false;
}

void KPAngleSelector::draw(GraphicsContext& context) {
  const double centre = bounds().size.width / 2;
  drawPointer(context, centre);
  for (int mark = -kMarksEachSide; mark <= kMarksEachSide; ++mark) drawMark(context, centre, mark);
}

void KPAngleSelector::drawPointer(GraphicsContext& context, double centre) const {
  GraphicsContext::StateSaver saver(context);
  const auto& settings = oZSettings::getSettings();
  // The exact comparison works because the snap assigns a literal 0.
  context.setFillColor(publishedAngle_ == 0 ? Color{settings.red(), settings.green(), settings.blue(), 1}
                                            : kRulerColor);
  plat::graphics::Path triangle;
  triangle.moveTo({centre, 36});
  triangle.lineTo({centre + 5, kTriangleBase});
  triangle.lineTo({centre - 5, kTriangleBase});
  triangle.closeSubpath();
  context.fill(triangle);
}

void KPAngleSelector::drawMark(GraphicsContext& context, double centre, int mark) const {
  GraphicsContext::StateSaver saver(context);
  // Every mark turns about a point far above the view, so the ruler lies on
  // an arc and turns with the angle.
  context.translateBy(centre, -kPivotHeight);
  // Mark -4 stands at -10 degrees and is labelled 10, so a published angle of 10 degrees cancels
  // its turn and brings it under the pointer.
  context.rotateBy(publishedAngle_ + mark * kMarkStep);
  context.translateBy(-centre, kPivotHeight);
  context.setFillColor(kRulerColor);
  if (mark % 4 != 0) {
    context.fillEllipseInRect({centre - 1, 32, 2, 2});
    return;
  }
  context.fillEllipseInRect({centre - 1.5, 31, 3, 3});
  plat::graphics::TextAttributes attributes;
  attributes.font = plat::graphics::Font::namedOrSystem("Verdana", 12);
  attributes.foregroundColor = kRulerColor;
  // Only multiples of 4 get here, so the integer division is exact.
  const plat::graphics::AttributedString label(std::to_string(-10 * mark / 4), attributes);
  const plat::Size size = plat::graphics::TextLayout::measure(label);
  plat::graphics::TextLayout::drawAtPoint(label, context, {centre - size.width / 2, 14});
}
