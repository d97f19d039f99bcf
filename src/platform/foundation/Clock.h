#pragma once

// Time as the run loop, timers and dispatch queues see it. Everything that
// waits or measures takes a Clock, so that tests can swap in a VirtualClock
// and step time exactly instead of sleeping.

#include <functional>
#include <memory>

namespace plat {

class Clock {
 public:
  // Deadlines this close to the current reading count as reached, so that
  // sums of short intervals (1/60 s ticks) land on whole seconds.
  static constexpr double kResolution = 1e-9;

  virtual ~Clock() = default;

  // Seconds on a monotonic scale; only differences between readings mean
  // anything.
  virtual double now() const = 0;

  // Calls `action` once the clock reads `deadline` or later, on a thread of
  // the clock's own (never inline). Used for delayed work that no run loop
  // owns, such as `after` on background queues.
  virtual void callAt(double deadline, std::function<void()> action) = 0;

  bool hasReached(double deadline) const { return deadline <= now() + kResolution; }

  // True when time moves only when a test advances it.
  virtual bool isVirtual() const { return false; }

  // The process's steady clock, shared by everything not given another one.
  static std::shared_ptr<Clock> steady();
};

}  // namespace plat
