#pragma once

// An animation between two values. Of from, to and by: from and to go from
// one to the other; from and by go from `from` to from + by; by and to end
// at `to` having moved by `by`; one of from or to alone goes from it to the
// model value or from the model value to it; by alone moves the model value
// by `by`.

#include "platform/ui/Animation.h"

namespace plat::ui {

class BasicAnimation : public Animation {
 public:
  static std::shared_ptr<BasicAnimation> animationWithKeyPath(std::string keyPath);
  std::shared_ptr<Animation> copy() const override { return std::make_shared<BasicAnimation>(*this); }

  const std::optional<AnimatableValue>& fromValue() const { return from_; }
  void setFromValue(std::optional<AnimatableValue> value) { from_ = std::move(value); }
  const std::optional<AnimatableValue>& toValue() const { return to_; }
  void setToValue(std::optional<AnimatableValue> value) { to_ = std::move(value); }
  const std::optional<AnimatableValue>& byValue() const { return by_; }
  void setByValue(std::optional<AnimatableValue> value) { by_ = std::move(value); }

 protected:
  std::optional<AnimatableValue> valueAtProgress(double progress,
                                                 const AnimatableValue& model) const override;

 private:
  std::optional<AnimatableValue> from_;
  std::optional<AnimatableValue> to_;
  std::optional<AnimatableValue> by_;
};

}  // namespace plat::ui
