#pragma once

// An animation through a list of values, reached at `keyTimes` (fractions of
// the duration, one per value, rising from 0 to 1; evenly spaced when not
// given or unusable), moving linearly between them. With the rotate-about-Z
// value function the values are angles in radians and become rotations.

#include <vector>

#include "platform/ui/Animation.h"

namespace plat::ui {

enum class ValueFunction { None, RotateZ };

class KeyframeAnimation : public Animation {
 public:
  static std::shared_ptr<KeyframeAnimation> animationWithKeyPath(std::string keyPath);
  std::shared_ptr<Animation> copy() const override { return std::make_shared<KeyframeAnimation>(*this); }

  const std::vector<AnimatableValue>& values() const { return values_; }
  void setValues(std::vector<AnimatableValue> values) { values_ = std::move(values); }
  const std::vector<double>& keyTimes() const { return keyTimes_; }
  void setKeyTimes(std::vector<double> keyTimes) { keyTimes_ = std::move(keyTimes); }
  ValueFunction valueFunction() const { return valueFunction_; }
  void setValueFunction(ValueFunction function) { valueFunction_ = function; }

 protected:
  std::optional<AnimatableValue> valueAtProgress(double progress,
                                                 const AnimatableValue& model) const override;

 private:
  std::vector<double> usableKeyTimes() const;

  std::vector<AnimatableValue> values_;
  std::vector<double> keyTimes_;
  ValueFunction valueFunction_ = ValueFunction::None;
};

}  // namespace plat::ui
