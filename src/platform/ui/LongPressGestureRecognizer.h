#pragma once

// Recognises fingers held still for a minimum time; then follows them until
// they lift. Continuous: Began once the time has passed (at once when every
// finger is a held press, see Touch::isHeldPress), Changed on moves,
// Ended on lift-off; fails on moving too far or lifting too early, and at
// once on a mouse's left button (Touch::isPointerPress).

#include <map>

#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds < 0 ? 0 : seconds; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }
  // A mouse's left button is no long press (see the top); with this set it
  // begins instead once that button has dragged past the allowable
  // movement, so that a left drag does what a long press and a drag do.
  bool beginsOnPointerDrag() const { return beginsOnPointerDrag_; }
  void setBeginsOnPointerDrag(bool begins) { beginsOnPointerDrag_ = begins; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

 protected:
  using GestureRecognizer::GestureRecognizer;
  LongPressGestureRecognizer() = default;

  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void didReset() override;

 private:
  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
  int touchesRequired_ = 1;
  bool beginsOnPointerDrag_ = false;
  int pressGeneration_ = 0;
  std::map<const Touch*, Point> starts_;
};

}  // namespace plat::ui
