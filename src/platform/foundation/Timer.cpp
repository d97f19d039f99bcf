/*
 * Arms a timer by putting an entry on a run loop whose callback owns the timer; after a repeating
 * firing has run its action, the next entry is scheduled. The mutex guards the changing state but
 * is not held while the action runs, so an action may call invalidate() or the getters on its own
 * timer.
 */
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <cmath>

namespace plat {

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Action action) {
  return scheduled(RunLoop::main(), interval, Options{.repeats = repeats}, std::move(action));
}

std::shared_ptr<Timer> Timer::scheduled(RunLoop& loop, double interval, Options options, Action action) {
  auto timer =
      std::make_shared<Timer>(ConstructionKey{}, loop.weak_from_this(), interval, options, std::move(action));
  timer->start();
  return timer;
}

Timer::Timer(ConstructionKey, std::weak_ptr<RunLoop> loop, double interval, Options options, Action action)
    : loop_(std::move(loop)),
      interval_(std::max(interval, kMinimumInterval)),
      options_(options),
      action_(std::make_shared<const Action>(std::move(action))) {}

void Timer::start() {
  auto loop = loop_.lock();
  std::lock_guard lock(mutex_);
  start_ = loop ? loop->clock()->now() : 0.0;
  firing_ = 1;
  scheduleLocked(start_ + interval_);
}

void Timer::scheduleLocked(double deadline) {
  auto loop = loop_.lock();
  if (!loop) {
    valid_ = false;
    return;
  }
  fireDate_ = deadline;
  entry_ = loop->schedule(
      deadline, [self = shared_from_this()] { self->fireFromLoop(); }, options_.commonModes);
}

void Timer::invalidate() {
  // Declared outside the locked block so that the action's captures are destroyed after the mutex
  // is released.
  std::shared_ptr<const Action> released;
  RunLoop::EntryId entry = 0;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    valid_ = false;
    released = std::move(action_);
    entry = entry_;
  }
  // The loop's entry holds this timer; cancelling it may drop the last
  // reference, so nothing of ours is touched afterwards.
  if (auto loop = loop_.lock()) loop->cancel(entry);
}

bool Timer::isValid() const {
  std::lock_guard lock(mutex_);
  return valid_;
}

double Timer::fireDate() const {
  std::lock_guard lock(mutex_);
  return fireDate_;
}

void Timer::runAction() {
  std::shared_ptr<const Action> action;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    // This copy keeps the action alive while it runs, even if it invalidates the timer and so
    // empties action_.
    action = action_;
  }
  if (action && *action) (*action)(*this);
}

void Timer::fire() {
  auto keepAlive = shared_from_this();
  runAction();
  if (!options_.repeats) invalidate();
}

void Timer::fireFromLoop() {
  runAction();
  if (!options_.repeats) {
    invalidate();
    return;
  }
  auto loop = loop_.lock();
  if (!loop) return;
  double now = loop->clock()->now();
  std::lock_guard lock(mutex_);
  // The action may have invalidated the timer; scheduling again would put a dead timer back on the
  // loop.
  if (!valid_) return;
  // With start 0, interval 1 and a clock at 3.4, missed is 3, so firing_ becomes 4 and the next
  // deadline is 4.0. Deadlines count from start_, so lateness does not add up.
  auto missed = static_cast<long long>(std::floor((now - start_) / interval_));
  firing_ = std::max(firing_ + 1, missed + 1);
  scheduleLocked(start_ + static_cast<double>(firing_) * interval_);
}

}  // namespace plat
