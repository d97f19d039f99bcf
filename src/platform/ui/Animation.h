#pragma once

// An animation of one property of a view or layer ("position", "opacity" or
// "transform"), added under a key and driven by the display link on the
// main run loop's clock. Timing: it starts at `beginTime` (a time on that
// clock; 0 means when it is added), lasts `duration` seconds per cycle,
// plays forwards then (with autoreverses) backwards, `repeatCount` times
// (0 means once; fractions end part-way; infinity never ends), shaped by
// the timing curve. Before its start and after its end it shows only under
// the fill mode; an additive animation's value is laid onto the model value
// instead of replacing it. Once ended it is removed unless removedOnCompletion is off.
// The stop handler runs once, with true when it ran to its end and false
// when it was removed first.
//
// An animation is copied when added, so later changes to the object added
// do not touch the running one. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AnimatableValue.h"
#include "platform/ui/ViewTypes.h"

namespace plat::ui {

enum class FillMode { Removed, Forwards, Backwards, Both };

class Animation {
 public:
  using StopHandler = std::function<void(bool finished)>;

  virtual ~Animation() = default;
  virtual std::shared_ptr<Animation> copy() const = 0;

  const std::string& keyPath() const { return keyPath_; }
  void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }
  double beginTime() const { return beginTime_; }
  void setBeginTime(double time) { beginTime_ = time; }
  // Non-positive or non-finite durations mean the default 0.25 s.
  double duration() const { return duration_; }
  void setDuration(double duration) { duration_ = duration; }
  double repeatCount() const { return repeatCount_; }
  void setRepeatCount(double count) { repeatCount_ = count; }
  bool autoreverses() const { return autoreverses_; }
  void setAutoreverses(bool autoreverses) { autoreverses_ = autoreverses; }
  bool isAdditive() const { return additive_; }
  void setAdditive(bool additive) { additive_ = additive; }
  bool isRemovedOnCompletion() const { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
  FillMode fillMode() const { return fillMode_; }
  void setFillMode(FillMode mode) { fillMode_ = mode; }
  AnimationCurve timingFunction() const { return timingFunction_; }
  void setTimingFunction(AnimationCurve curve) { timingFunction_ = curve; }
  const StopHandler& stopHandler() const { return stopHandler_; }
  void setStopHandler(StopHandler handler) { stopHandler_ = std::move(handler); }

  struct Sample {
    std::optional<AnimatableValue> value;  // none: shows nothing now
    bool ended = false;
  };
  // The value shown `elapsed` seconds after the start, over `model`.
  Sample sampleAt(double elapsed, const AnimatableValue& model) const;
  // The seconds from start to end of all cycles.
  double activeDuration() const;

 protected:
  // The value at `progress` (0 to 1 along one forward pass, after the curve).
  virtual std::optional<AnimatableValue> valueAtProgress(double progress,
                                                         const AnimatableValue& model) const = 0;

 private:
  double effectiveDuration() const;

  std::string keyPath_;
  double beginTime_ = 0;
  double duration_ = 0;
  double repeatCount_ = 0;
  bool autoreverses_ = false;
  bool additive_ = false;
  bool removedOnCompletion_ = true;
  FillMode fillMode_ = FillMode::Removed;
  AnimationCurve timingFunction_ = AnimationCurve::Linear;
  StopHandler stopHandler_;
};

}  // namespace plat::ui
