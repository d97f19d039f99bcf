/*
 * Advancing repeats one step: it finds the earliest deadline among the clock's own actions and its
 * waiters, moves the time there and runs that single piece, then looks again, since the piece may
 * have scheduled more. The mutex guards both lists but is free while waiters and actions run, so
 * they can post back. The time is a separate atomic, readable without the lock.
 */
#include "platform/foundation/VirtualClock.h"

#include "platform/foundation/Log.h"

#include <algorithm>

namespace plat {
namespace {

// A task that keeps posting itself would otherwise hang the advancing test.
constexpr long kMaxStepsPerAdvance = 1'000'000;

}  // namespace

void VirtualClock::callAt(double deadline, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  actions_.add(deadline, std::move(action));
}

void VirtualClock::addWaiter(std::weak_ptr<Waiter> waiter) {
  std::lock_guard lock(mutex_);
  waiters_.push_back(std::move(waiter));
}

// Empty when nothing is pending. On a tie the clock's own action goes first, then the waiter added
// first, because a later candidate must be strictly earlier to replace the best.
std::optional<VirtualClock::NextStep> VirtualClock::findNextStep() {
  std::vector<std::shared_ptr<Waiter>> live;
  std::optional<NextStep> best;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(waiters_, [](const auto& waiter) { return waiter.expired(); });
    for (const auto& weak : waiters_) {
      if (auto waiter = weak.lock()) live.push_back(std::move(waiter));
    }
    if (auto deadline = actions_.earliestDeadline()) best = NextStep{*deadline, nullptr};
  }
  // Waiters take their own locks; asking them outside ours keeps lock order
  // one-way when they post back to this clock.
  for (auto& waiter : live) {
    auto deadline = waiter->nextDeadline();
    if (deadline && (!best || *deadline < best->deadline)) best = NextStep{*deadline, waiter};
  }
  return best;
}

// A failed exchange reloads current, so time never goes back: moving to 3 when it is already 5
// leaves 5.
void VirtualClock::moveTo(double time) {
  double current = now_.load();
  while (time > current && !now_.compare_exchange_weak(current, time)) {
  }
}

void VirtualClock::advance(double seconds) {
  const double target = now_.load() + std::max(seconds, 0.0);
  for (long step = 0;; ++step) {
    if (step == kMaxStepsPerAdvance) {
      logError("VirtualClock: gave up advancing after {} steps; something keeps rescheduling itself", step);
      break;
    }
    auto next = findNextStep();
    if (!next || next->deadline > target + kResolution) break;
    // A deadline up to kResolution past the target still runs, with the time held at the target.
    moveTo(std::min(next->deadline, target));
    if (next->waiter) {
      next->waiter->runOneDue();
      continue;
    }
    std::function<void()> action;
    {
      std::lock_guard lock(mutex_);
      action = actions_.takeEarliest();
    }
    if (action) action();
  }
  moveTo(target);
}

}  // namespace plat
