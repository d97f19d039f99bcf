#pragma once

// Recognises two fingers turning about each other; `rotation` is the angle
// in radians (positive turns +x towards +y) since touch-down. Continuous:
// Began once the turn is noticeable, Changed on moves, Ended when a finger
// lifts.

#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {

class RotationGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 0.07;

  double rotation() const { return rotation_; }
  void setRotation(double rotation) { rotation_ = rotation; }
  // Radians per second.
  double velocity() const { return velocity_; }

 protected:
  using GestureRecognizer::GestureRecognizer;
  RotationGestureRecognizer() = default;

  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void didReset() override;

 private:
  double currentAngle() const;

  double lastAngle_ = 0;
  double rotation_ = 0;
  double velocity_ = 0;
  double lastTime_ = 0;
};

}  // namespace plat::ui
