#pragma once

// Recognises two fingers moving apart or together; `scale` is their distance
// over the distance at touch-down. Continuous: Began once the distance has
// changed noticeably, Changed on moves, Ended when a finger lifts.

#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {

class PinchGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 8;

  double scale() const { return scale_; }
  // Restarts measuring from the current distance at this scale.
  void setScale(double scale);
  // Scale factor per second.
  double velocity() const { return velocity_; }

 protected:
  using GestureRecognizer::GestureRecognizer;
  PinchGestureRecognizer() = default;

  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void didReset() override;

 private:
  double currentDistance() const;

  double startDistance_ = 0;
  double scale_ = 1;
  double velocity_ = 0;
  double lastTime_ = 0;
};

}  // namespace plat::ui
