/*
 * Maps a value to a thumb position on a track and back, and changes the value as a finger drags.
 * thumbRect turns the value into a position and valueAtPoint does the reverse; both work from
 * trackRect and must stay inverses, or the thumb would drift from the finger. Tracking starts by
 * recording the grab offset and the starting value, passes moves through trackTo, and ends by
 * deciding whether a non-continuous slider has a change to report. The range setters keep the
 * minimum at or below the maximum and the value between them.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"

namespace plat::ui {

Slider::Slider(Rect frame) : Control(frame) {}

double Slider::clamp(double value) const {
  // NaN and infinities yield the current value, so setValue treats them as no change.
  if (!std::isfinite(value)) return value_;
  return std::clamp(value, minimum_, std::max(minimum_, maximum_));
}

void Slider::setValue(double value, bool /*animated*/) {
  const double clamped = clamp(value);
  if (clamped == value_) return;
  value_ = clamped;
  setNeedsDisplay();
}

void Slider::setMinimumValue(double minimum) {
  if (!std::isfinite(minimum)) return;
  minimum_ = minimum;
  // The new minimum wins over the old maximum: setting 5 on a range of 0 to 1 gives 5 to 5, and
  // the value becomes 5.
  maximum_ = std::max(maximum_, minimum_);
  value_ = clamp(value_);
  setNeedsDisplay();
}

void Slider::setMaximumValue(double maximum) {
  if (!std::isfinite(maximum)) return;
  maximum_ = maximum;
  // Here the new maximum wins: setting -2 on a range of 0 to 1 gives -2 to -2.
  minimum_ = std::min(minimum_, maximum_);
  value_ = clamp(value_);
  setNeedsDisplay();
}

void Slider::setMinimumTrackTintColor(const graphics::Color& color) {
  minimumTrackTint_ = color;
  setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(const graphics::Color& color) {
  maximumTrackTint_ = color;
  setNeedsDisplay();
}

void Slider::setThumbTintColor(const graphics::Color& color) {
  thumbTint_ = color;
  setNeedsDisplay();
}

void Slider::setThumbImage(std::optional<graphics::Image> image) {
  thumbImage_ = std::move(image);
  setNeedsDisplay();
}

// The thumb's centre runs from one half-thumb inside the left edge to one
// half-thumb inside the right edge.
Rect Slider::trackRect() const {
  const Rect b = bounds();
  const double inset = kThumbDiameter / 2;
  return {b.x() + inset, b.midY() - kTrackHeight / 2, std::max(0.0, b.width() - 2 * inset), kTrackHeight};
}

Rect Slider::thumbRect() const {
  const Rect track = trackRect();
  const double span = maximum_ - minimum_;
  // An empty range puts the thumb at the left end instead of dividing by zero.
  const double fraction = span > 0 ? (value_ - minimum_) / span : 0;
  const double x = track.x() + fraction * track.width();
  return {x - kThumbDiameter / 2, track.midY() - kThumbDiameter / 2, kThumbDiameter, kThumbDiameter};
}

double Slider::valueAtPoint(Point point) const {
  const Rect track = trackRect();
  if (track.width() <= 0) return minimum_;
  // With bounds 128 wide starting at 0, the track runs from 14 for 100, so x = 64 gives 0.5.
  // Points beyond either end give that end's value.
  const double fraction = std::clamp((point.x - track.x()) / track.width(), 0.0, 1.0);
  return clamp(minimum_ + fraction * (maximum_ - minimum_));
}

bool Slider::beginTrackingWithTouch(const Touch& touch, const Event&) {
  const Point point = touch.locationInView(this);
  const Rect thumb = thumbRect();
  valueAtTrackingStart_ = value_;
  // The grab area reaches 8 beyond the thumb on each side. An offset of 0 means the touch was off
  // the thumb or exactly on its centre, and trackTo then aims the thumb's centre at the finger.
  grabOffset_ = thumb.insetBy(-8, -8).contains(point) ? point.x - thumb.midX() : 0;
  if (grabOffset_ == 0) trackTo(touch);
  return true;
}

bool Slider::continueTrackingWithTouch(const Touch& touch, const Event&) {
  trackTo(touch);
  return true;
}

void Slider::endTrackingWithTouch(const Touch*, const Event*) {
  // Only the start and end values are compared, so a drag that returns to where it began sends
  // nothing.
  if (!continuous_ && value_ != valueAtTrackingStart_) sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::trackTo(const Touch& touch) {
  const Point point = touch.locationInView(this);
  const double next = valueAtPoint({point.x - grabOffset_, point.y});
  // Dragging on past an end leaves the value unchanged, so it sends no repeated events.
  if (next == value_) return;
  setValue(next);
  if (continuous_) sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::draw(graphics::GraphicsContext& context) {
  const Rect track = trackRect();
  const Rect thumb = thumbRect();
  const double radius = kTrackHeight / 2;
  context.setFillColor(maximumTrackTint_);
  context.fill(graphics::Path::roundedRect(track, radius));
  context.setFillColor(minimumTrackTint_);
  context.fill(
      graphics::Path::roundedRect({track.x(), track.y(), thumb.midX() - track.x(), track.height()}, radius));
  if (thumbImage_) {
    const Size size = thumbImage_->size();
    context.drawImage(*thumbImage_, {thumb.midX() - size.width / 2, thumb.midY() - size.height / 2,
                                     size.width, size.height});
    return;
  }
  graphics::GraphicsContext::StateSaver saver(context);
  context.setShadow({0, 1}, 3, graphics::Color::black(0.25));
  context.setFillColor(thumbTint_);
  context.fillEllipseInRect(thumb.insetBy(1, 1));
}

}  // namespace plat::ui
