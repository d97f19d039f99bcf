/*
 * Draws a fixed-size on/off control and flips it when a touch ends inside; the state is changed
 * before the action is sent, so handlers read the new value.
 */
#include "platform/ui/Switch.h"

#include "platform/graphics/Path.h"

namespace plat::ui {

// Only the origin of the given frame is used; its size is replaced by kSize.
Switch::Switch(Rect frame) : Control({frame.origin, kSize}) {}

void Switch::setOn(bool on, bool /*animated*/) {
  if (on == on_) return;
  on_ = on;
  setNeedsDisplay();
}

void Switch::setOnTintColor(const graphics::Color& color) {
  onTint_ = color;
  setNeedsDisplay();
}

void Switch::endTrackingWithTouch(const Touch*, const Event*) {
  if (!isTouchInside()) return;
  setOn(!on_, true);
  sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::draw(graphics::GraphicsContext& context) {
  const Rect b = bounds();
  const double radius = b.height() / 2;
  context.setFillColor(on_ ? onTint_ : graphics::Color{0.9, 0.9, 0.92, 1});
  context.fill(graphics::Path::roundedRect(b, radius));
  // Leaves a gap of 2 around the knob: at 51 by 31 it is 27 across and sits at x = 2 when off and
  // x = 22 when on.
  const double knob = b.height() - 4;
  const double x = on_ ? b.maxX() - 2 - knob : b.x() + 2;
  graphics::GraphicsContext::StateSaver saver(context);
  context.setShadow({0, 1}, 2, graphics::Color::black(0.3));
  context.setFillColor(graphics::Color::white());
  context.fillEllipseInRect({x, b.y() + 2, knob, knob});
}

}  // namespace plat::ui
