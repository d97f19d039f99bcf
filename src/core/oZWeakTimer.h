#pragma once

// Timers on the main run loop that do not keep their target alive: screens
// and tool views run periodic work from them and are released normally while
// a timer is still scheduled. At the first firing after the target has gone
// the timer invalidates itself; callers that must stop sooner invalidate the
// returned timer.

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"

class oZWeakTimer {
 public:
  // `userInfo` stays with the caller's record only: the target's method
  // takes no argument, so it never receives the timer or its user info.
  template <typename Target>
  static std::shared_ptr<plat::Timer> scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
      double interval, const std::shared_ptr<Target>& target, void (Target::*selector)(),
      const plat::Value& /*userInfo*/, bool repeats) {
    return plat::Timer::scheduledWithWeakTarget(interval, target, selector, repeats);
  }
};
