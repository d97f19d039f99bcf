#pragma once

// Timers on a RunLoop, counted on the loop's clock. The loop keeps a scheduled
// timer (and what its action captures) alive until it is invalidated or, for a
// one-shot timer, has fired. A repeating timer fires at start + k * interval;
// firings missed while the loop was busy are skipped, not bunched up.
//
// The weak-target form holds its target by std::weak_ptr, so a scheduled timer
// never keeps a screen alive; at the first firing after the target has gone
// it invalidates itself instead of calling anything.
//
// Thread-safety: invalidate() and the getters may be called from any thread;
// the action runs on the loop's thread.

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <mutex>

namespace plat {

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Action = std::function<void(Timer&)>;

  // Shorter intervals are raised to this, so a zero interval cannot spin.
  static constexpr double kMinimumInterval = 0.0001;

  struct Options {
    bool repeats = false;
    // Also fires while the loop runs in the tracking mode.
    bool commonModes = false;
  };

  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Action action);
  static std::shared_ptr<Timer> scheduled(RunLoop& loop, double interval, Options options, Action action);

  // Calls `(target.*method)()` at each firing while the target lives.
  template <typename Target>
  static std::shared_ptr<Timer> scheduledWithWeakTarget(double interval,
                                                        const std::shared_ptr<Target>& target,
                                                        void (Target::*method)(), bool repeats) {
    std::weak_ptr<Target> weakTarget = target;
    return scheduled(interval, repeats, [weakTarget, method](Timer& timer) {
      if (auto strongTarget = weakTarget.lock()) {
        ((*strongTarget).*method)();
      } else {
        timer.invalidate();
      }
    });
  }

  class ConstructionKey {
    friend class Timer;
    ConstructionKey() = default;
  };
  Timer(ConstructionKey, std::weak_ptr<RunLoop> loop, double interval, Options options, Action action);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Stops the timer for good and releases its action.
  void invalidate();
  bool isValid() const;
  // The time of the pending firing on the loop's clock; inside the action, the
  // time of the firing under way.
  double fireDate() const;
  double timeInterval() const { return interval_; }
  bool repeats() const { return options_.repeats; }
  // Runs the action now, outside the schedule; a one-shot timer is then done.
  void fire();

 private:
  void start();
  void scheduleLocked(double deadline);
  void fireFromLoop();
  void runAction();

  const std::weak_ptr<RunLoop> loop_;
  const double interval_;
  const Options options_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Action> action_;
  bool valid_ = true;
  double start_ = 0.0;
  long long firing_ = 0;
  double fireDate_ = 0.0;
  RunLoop::EntryId entry_ = 0;
};

}  // namespace plat
