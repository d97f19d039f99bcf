#pragma once

// A view that turns touches into control events and sends them to the
// targets registered for them. Tracking follows one touch: touch down,
// drags inside and outside (inside means within kTouchSlop points of the
// bounds, so a finger may wander a little), then up inside or outside, or
// cancelled. Subclasses refine tracking through begin/continue/endTracking
// and send value and editing events themselves. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace plat::ui {

class Touch;

enum ControlEvent : uint32_t {
  ControlEventTouchDown = 1 << 0,
  ControlEventTouchDownRepeat = 1 << 1,
  ControlEventTouchDragInside = 1 << 2,
  ControlEventTouchDragOutside = 1 << 3,
  ControlEventTouchDragEnter = 1 << 4,
  ControlEventTouchDragExit = 1 << 5,
  ControlEventTouchUpInside = 1 << 6,
  ControlEventTouchUpOutside = 1 << 7,
  ControlEventTouchCancel = 1 << 8,
  ControlEventValueChanged = 1 << 12,
  ControlEventPrimaryActionTriggered = 1 << 13,
  ControlEventEditingDidBegin = 1 << 16,
  ControlEventEditingChanged = 1 << 17,
  ControlEventEditingDidEnd = 1 << 18,
  ControlEventEditingDidEndOnExit = 1 << 19,
  ControlEventAllTouchEvents = 0x0fff,
  ControlEventAllEditingEvents = 0x000f0000,
  ControlEventAllEvents = 0xffffffff,
};

enum ControlState : uint32_t {
  ControlStateNormal = 0,
  ControlStateHighlighted = 1 << 0,
  ControlStateDisabled = 1 << 1,
  ControlStateSelected = 1 << 2,
};

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;
  static constexpr double kTouchSlop = 70;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  uint32_t state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  // `owner` identifies the target for removal (never dereferenced); actions
  // run in the order added.
  void addTargetActionForControlEvents(const void* owner, Action action, uint32_t events);
  // Removes the owner's actions for these events (all owners for null).
  void removeTargetForControlEvents(const void* owner, uint32_t events);
  uint32_t allControlEvents() const;
  void sendActionsForControlEvents(uint32_t events);

  void touchesBeganWithEvent(const TouchList& touches, const Event& event) override;
  void touchesMovedWithEvent(const TouchList& touches, const Event& event) override;
  void touchesEndedWithEvent(const TouchList& touches, const Event& event) override;
  void touchesCancelledWithEvent(const TouchList& touches, const Event& event) override;

 protected:
  explicit Control(Rect frame = {});

  // Answer false to stop tracking the touch (end is then not called).
  virtual bool beginTrackingWithTouch(const Touch& touch, const Event& event);
  virtual bool continueTrackingWithTouch(const Touch& touch, const Event& event);
  virtual void endTrackingWithTouch(const Touch* touch, const Event* event);
  virtual void cancelTrackingWithEvent(const Event* event);
  // Inside the bounds widened by the slop.
  bool isNearBounds(Point point) const;
  // Called when enabled, selected or highlighted changes.
  virtual void stateDidChange() { setNeedsDisplay(); }

 private:
  struct Target {
    const void* owner;
    Action action;
    uint32_t events;
  };
  std::shared_ptr<Touch> trackedTouch(const TouchList& touches) const;
  void stopTracking();

  std::vector<Target> targets_;
  std::weak_ptr<Touch> trackingTouch_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
};

}  // namespace plat::ui
