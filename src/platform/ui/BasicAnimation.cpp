/*
 * Picks a start and an end from whichever of from, to and by are set, filling gaps with the model
 * value, and interpolates between them.
 */
#include "platform/ui/BasicAnimation.h"

namespace plat::ui {

namespace {

// to - by, as the inverse of addValues for the kinds that add.
AnimatableValue subtractValues(const AnimatableValue& to, const AnimatableValue& by) {
  // Goes from to + by through `to` and as far again: for to 10 and by 3, from 13 past 10 to 7.
  return interpolateValues(addValues(to, by), to, 2);
}

}  // namespace

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(std::string keyPath) {
  auto animation = std::make_shared<BasicAnimation>();
  animation->setKeyPath(std::move(keyPath));
  return animation;
}

std::optional<AnimatableValue> BasicAnimation::valueAtProgress(double progress,
                                                               const AnimatableValue& model) const {
  AnimatableValue start = model, end = model;
  // With all three set, this case wins and `by` is ignored.
  if (from_ && to_) {
    start = *from_;
    end = *to_;
  } else if (from_ && by_) {
    start = *from_;
    end = addValues(*from_, *by_);
  } else if (by_ && to_) {
    start = subtractValues(*to_, *by_);
    end = *to_;
  } else if (from_) {
    start = *from_;
  } else if (to_) {
    end = *to_;
  } else if (by_) {
    end = addValues(model, *by_);
  }
  return interpolateValues(start, end, progress);
}

}  // namespace plat::ui
