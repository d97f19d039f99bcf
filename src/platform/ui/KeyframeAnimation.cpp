/*
 * Computes the value of a keyframe animation at a given progress. valueAtProgress takes its times
 * from usableKeyTimes, picks the pair of values around the progress, interpolates between them
 * and, for RotateZ, turns the resulting angle into a transform.
 */
#include "platform/ui/KeyframeAnimation.h"

#include <algorithm>
#include <cmath>

namespace plat::ui {

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::animationWithKeyPath(std::string keyPath) {
  auto animation = std::make_shared<KeyframeAnimation>();
  animation->setKeyPath(std::move(keyPath));
  return animation;
}

std::vector<double> KeyframeAnimation::usableKeyTimes() const {
  const size_t count = values_.size();
  // One time out of order or range, or a wrong count, discards the whole list.
  const bool usable = keyTimes_.size() == count && std::is_sorted(keyTimes_.begin(), keyTimes_.end()) &&
                      std::all_of(keyTimes_.begin(), keyTimes_.end(),
                                  [](double t) { return std::isfinite(t) && t >= 0 && t <= 1; });
  if (usable) return keyTimes_;
  std::vector<double> even(count);
  // Three values get the times 0, 0.5 and 1; a single value gets 0, which avoids dividing by zero.
  for (size_t i = 0; i < count; ++i) even[i] = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
  return even;
}

std::optional<AnimatableValue> KeyframeAnimation::valueAtProgress(double progress,
                                                                  const AnimatableValue&) const {
  if (values_.empty()) return std::nullopt;
  const std::vector<double> times = usableKeyTimes();
  // Stops at the last pair at the latest. With times 0, 0.5 and 1, a progress of 0.75 picks
  // segment 1 and gives t = 0.5.
  size_t segment = 0;
  while (segment + 2 < times.size() && progress > times[segment + 1]) ++segment;
  AnimatableValue value = values_[segment];
  if (segment + 1 < times.size()) {
    const double span = times[segment + 1] - times[segment];
    // Two equal times make a jump straight to the later value; the clamp holds the end values
    // outside the listed times.
    const double t = span > 0 ? std::clamp((progress - times[segment]) / span, 0.0, 1.0) : 1.0;
    value = interpolateValues(values_[segment], values_[segment + 1], t);
  }
  if (valueFunction_ == ValueFunction::RotateZ) {
    const double* angle = std::get_if<double>(&value);
    if (!angle) return std::nullopt;
    return Transform3D::rotation(*angle, 0, 0, 1);
  }
  return value;
}

}  // namespace plat::ui
