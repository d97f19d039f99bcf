#pragma once

// A clock whose time moves only when a test advances it. Advancing walks
// through every deadline on the way in order, setting the time to each one
// before running what falls due there, so work scheduled during the advance
// that falls inside it runs too, at its own time.

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeadlineList.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plat {

class VirtualClock final : public Clock {
 public:
  // Work owned elsewhere that falls due on this clock (a run loop's timers
  // and tasks). The clock asks for the next deadline and has the owner run
  // one due piece at a time, on the advancing thread.
  class Waiter {
   public:
    virtual ~Waiter() = default;
    virtual std::optional<double> nextDeadline() = 0;
    virtual void runOneDue() = 0;
  };

  explicit VirtualClock(double start = 0.0) : now_(start) {}

  double now() const override { return now_.load(); }
  bool isVirtual() const override { return true; }

  // The action runs on the thread that advances the clock past `deadline`.
  void callAt(double deadline, std::function<void()> action) override;

  // Held weakly: a waiter that goes away simply drops out.
  void addWaiter(std::weak_ptr<Waiter> waiter);

  // Moves time forward by `seconds` (a negative amount counts as none) and
  // runs everything that falls due, in deadline order. Call it on the thread
  // that owns the waiters (the run loop's thread).
  void advance(double seconds);

 private:
  struct NextStep {
    double deadline;
    std::shared_ptr<Waiter> waiter;  // empty: one of this clock's own actions
  };

  std::optional<NextStep> findNextStep();
  void moveTo(double time);

  std::atomic<double> now_;
  std::mutex mutex_;
  DeadlineList actions_;
  std::vector<std::weak_ptr<Waiter>> waiters_;
};

}  // namespace plat
