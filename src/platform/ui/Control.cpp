/*
 * Turns the touches a view receives into masks of control events and runs the actions registered
 * for them. The began handler stores one touch weakly, and the moved, ended and cancelled handlers
 * do nothing unless trackedTouch() finds that touch in their list. Setters notify stateDidChange()
 * only on a real change, so repeated moves inside the bounds cause no redraw.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/Touch.h"

namespace plat::ui {

Control::Control(Rect frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Forgetting the touch here makes its later moves and its end drop out at trackedTouch(), so
  // they send no events.
  if (!enabled) stopTracking();
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

uint32_t Control::state() const {
  uint32_t result = ControlStateNormal;
  if (highlighted_) result |= ControlStateHighlighted;
  if (!enabled_) result |= ControlStateDisabled;
  if (selected_) result |= ControlStateSelected;
  return result;
}

void Control::addTargetActionForControlEvents(const void* owner, Action action, uint32_t events) {
  if (!action || events == 0) return;
  targets_.push_back({owner, std::move(action), events});
}

void Control::removeTargetForControlEvents(const void* owner, uint32_t events) {
  for (auto& target : targets_) {
    // Clears just the given bits: an action registered for touch down and touch up inside (1 | 64
    // = 65) keeps 1 when 64 is removed. Its entry goes once the mask is 0.
    if (owner == nullptr || target.owner == owner) target.events &= ~events;
  }
  std::erase_if(targets_, [](const Target& target) { return target.events == 0; });
}

uint32_t Control::allControlEvents() const {
  uint32_t events = 0;
  for (const auto& target : targets_) events |= target.events;
  return events;
}

void Control::sendActionsForControlEvents(uint32_t events) {
  // An action may add or remove targets, or drop the last owner of this control.
  auto self = shared_from_this();
  const auto snapshot = targets_;
  for (const auto& target : snapshot) {
    // An action runs once per send however many of its bits match, so one registered for both
    // touch down and its repeat is not run twice.
    if (target.events & events) target.action(*this);
  }
}

bool Control::isNearBounds(Point point) const {
  // Negative insets widen the rectangle: bounds of 100 by 44 at the origin reach from -70 to 170
  // across and from -70 to 114 down.
  return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(point);
}

std::shared_ptr<Touch> Control::trackedTouch(const TouchList& touches) const {
  const auto tracked = trackingTouch_.lock();
  for (const auto& touch : touches) {
    if (touch == tracked) return touch;
  }
  return nullptr;
}

void Control::touchesBeganWithEvent(const TouchList& touches, const Event& event) {
  if (!enabled_ || tracking_ || touches.empty()) return;
  const auto& touch = touches.front();
  trackingTouch_ = touch;
  touchInside_ = true;
  // A false answer leaves trackingTouch_ set, so the touch still sends its drag and up events, but
  // without calls to the continue and end hooks.
  tracking_ = beginTrackingWithTouch(*touch, event);
  setHighlighted(true);
  sendActionsForControlEvents(touch->tapCount() > 1 ? ControlEventTouchDown | ControlEventTouchDownRepeat
                                                    : ControlEventTouchDown);
}

void Control::touchesMovedWithEvent(const TouchList& touches, const Event& event) {
  const auto touch = trackedTouch(touches);
  if (!touch) return;
  const bool wasInside = touchInside_;
  touchInside_ = isNearBounds(touch->locationInView(this));
  setHighlighted(touchInside_);
  if (tracking_) tracking_ = continueTrackingWithTouch(*touch, event);
  uint32_t events = touchInside_ ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
  // Enter and exit are added only when the touch crosses the widened edge: on leaving, the mask is
  // outside and exit together, 8 | 32 = 40.
  if (wasInside != touchInside_)
    events |= touchInside_ ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
  sendActionsForControlEvents(events);
}

void Control::touchesEndedWithEvent(const TouchList& touches, const Event& event) {
  const auto touch = trackedTouch(touches);
  if (!touch) return;
  touchInside_ = isNearBounds(touch->locationInView(this));
  if (tracking_) endTrackingWithTouch(touch.get(), &event);
  // Done before the actions run, so they find the control no longer tracking, while touchInside_
  // still tells where the finger lifted.
  stopTracking();
  sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside | ControlEventPrimaryActionTriggered
                                           : ControlEventTouchUpOutside);
  touchInside_ = false;
}

void Control::touchesCancelledWithEvent(const TouchList& touches, const Event& event) {
  if (!trackedTouch(touches)) return;
  if (tracking_) cancelTrackingWithEvent(&event);
  stopTracking();
  touchInside_ = false;
  sendActionsForControlEvents(ControlEventTouchCancel);
}

void Control::stopTracking() {
  tracking_ = false;
  trackingTouch_.reset();
  setHighlighted(false);
}

bool Control::beginTrackingWithTouch(const Touch&, const Event&) {
  return true;
}

bool Control::continueTrackingWithTouch(const Touch&, const Event&) {
  return true;
}

void Control::endTrackingWithTouch(const Touch*, const Event*) {}

void Control::cancelTrackingWithEvent(const Event*) {}

}  // namespace plat::ui
