/*
 * Provides the real-time Clock. callAt puts an action in a shared deadline list and wakes the
 * timer thread, which sleeps until the earliest deadline and runs the action itself. The list and
 * the started flag are guarded by the state's mutex.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/DeadlineList.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat {
namespace {

// Delayed actions wait on one detached thread per process. The thread shares
// ownership of its state, so it may outlive the clock at exit without
// touching freed memory.
class SteadyClock final : public Clock {
 public:
  double now() const override { return secondsNow(); }

  void callAt(double deadline, std::function<void()> action) override {
    std::lock_guard lock(state_->mutex);
    state_->pending.add(deadline, std::move(action));
    if (!state_->threadStarted) {
      state_->threadStarted = true;
      // Started on the first delayed action. The lambda holds its own shared_ptr to the state and
      // not `this`, which keeps the state alive for the thread.
      std::thread([state = state_] { runTimerThread(*state); }).detach();
    }
    // Wakes the thread even if it is already waiting, since the new deadline may be earlier than
    // the one it waits for.
    state_->changed.notify_one();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    DeadlineList pending;
    bool threadStarted = false;
  };

  static double secondsNow() {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  static void runTimerThread(State& state) {
    std::unique_lock lock(state.mutex);
    for (;;) {
      auto next = state.pending.earliestDeadline();
      if (!next) {
        state.changed.wait(lock);
        continue;
      }
      // Recomputed after each wake-up, whether by timeout, notification or for no reason. Waiting
      // for 10.0 at 9.5 sleeps 0.5 s; if 9.7 is added at once, the next round sleeps 0.2 s.
      double wait = *next - secondsNow();
      if (wait > 0) {
        state.changed.wait_for(lock, std::chrono::duration<double>(wait));
        continue;
      }
      auto action = state.pending.takeEarliest();
      // Run without the lock, so an action may call callAt without deadlock. Actions run one at a
      // time, so a slow one delays those after it.
      lock.unlock();
      action();
      lock.lock();
    }
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

std::shared_ptr<Clock> Clock::steady() {
  static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
  return clock;
}

}  // namespace plat
