#pragma once

// One finger on the screen, the same object from touch-down to lift-off.
// Locations are kept in window coordinates and converted on request.

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Event.h"

namespace plat::ui {

class GestureRecognizer;
class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
 public:
  Touch(Point locationInWindow, double timestamp, int tapCount = 1);

  TouchPhase phase() const { return phase_; }
  double timestamp() const { return timestamp_; }
  int tapCount() const { return tapCount_; }
  // The view hit when the touch began, and its window.
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<View> window() const { return window_.lock(); }

  Point locationInWindow() const { return location_; }
  Point previousLocationInWindow() const { return previousLocation_; }
  // In `view`'s coordinates; window coordinates for a null view.
  Point locationInView(const View* view) const;
  Point previousLocationInView(const View* view) const;

  // Objects that code attaches to a touch for its own bookkeeping.
  void setAttachment(const std::string& key, std::any value) { attachments_[key] = std::move(value); }
  const std::any* attachment(const std::string& key) const;

  // The recognisers that see this touch, fixed when it began.
  const std::vector<std::weak_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // For the event source (front end or test driver).
  void update(TouchPhase phase, Point locationInWindow, double timestamp);
  void setView(const std::shared_ptr<View>& view) { view_ = view; }
  void setWindow(const std::shared_ptr<View>& window) { window_ = window; }
  void setGestureRecognizers(std::vector<std::weak_ptr<GestureRecognizer>> recognizers) {
    recognizers_ = std::move(recognizers);
  }
  // A press that stands for a finger already held long enough (the desktop's
  // right button): long presses begin at once and taps do not count it.
  bool isHeldPress() const { return heldPress_; }
  void setHeldPress() { heldPress_ = true; }
  // A press of the desktop's left button, which is never held long: the
  // right button is the mouse's long press, so a left press held still is
  // no long press and may still become a drag.
  bool isPointerPress() const { return pointerPress_; }
  void setPointerPress() { pointerPress_ = true; }
  // Set once a recogniser has cancelled this touch for its view.
  bool isCancelledForView() const { return cancelledForView_; }
  void setCancelledForView() { cancelledForView_ = true; }

 private:
  TouchPhase phase_ = TouchPhase::Began;
  Point location_;
  Point previousLocation_;
  double timestamp_;
  int tapCount_;
  std::weak_ptr<View> view_;
  std::weak_ptr<View> window_;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
  std::map<std::string, std::any> attachments_;
  bool cancelledForView_ = false;
  bool heldPress_ = false;
  bool pointerPress_ = false;
};

}  // namespace plat::ui
