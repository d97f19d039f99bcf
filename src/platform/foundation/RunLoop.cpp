/*
 * Drives posted tasks, timers and window events around one list of deadline entries under one
 * mutex. perform and schedule add an entry and call wake; the driving thread runs what is due
 * through runPending and runOneDue, then sleeps in waitForWork until the next deadline or a wake.
 * On a virtual clock, ClockLink lets the clock itself call runOneDue as time is moved. Tasks and
 * event source functions are called with the mutex released, so they can post, cancel or change
 * the mode.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/DeadlineList.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualClock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace plat {
namespace {

// Static initialisation runs on the process's main thread.
const std::thread::id kProcessMainThread = std::this_thread::get_id();

// The modes are single bits, so this mask is 1 | 2 = 3. An entry carries a mask, while the loop is
// in one mode at a time; a default-only entry (1) stays pending while the loop is in Tracking (2).
constexpr unsigned kCommonModes =
    static_cast<unsigned>(RunLoopMode::Default) | static_cast<unsigned>(RunLoopMode::Tracking);
// Upper bound of one idle wait; a wake or post ends it sooner.
constexpr double kLongestWait = 3600.0;

// An exception stops here, so one failing task does not end the loop or keep later entries from
// running.
void runGuarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    logError("RunLoop: a task threw: {}", error.what());
  } catch (...) {
    logError("RunLoop: a task threw an unknown exception");
  }
}

}  // namespace

// Registered with a virtual clock so that advancing the clock runs the loop's
// entries in deadline order with everything else on that clock. Replaced when
// the loop changes clocks, which unhooks it from the old one.
class RunLoop::ClockLink final : public VirtualClock::Waiter {
 public:
  explicit ClockLink(RunLoop& loop) : loop_(loop) {}
  std::optional<double> nextDeadline() override { return loop_.nextDeadline(); }
  void runOneDue() override { loop_.runOneDue(); }

 private:
  RunLoop& loop_;
};

struct RunLoop::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<ClockLink> clockLink;
  DeadlineList entries;
  RunLoopMode mode = RunLoopMode::Default;
  RunLoopEventSource eventSource;
  std::thread::id owner;
  std::atomic<bool> stopRequested{false};
  // Remembers a wake that comes while nobody is waiting, so the next waitForWork returns at once
  // instead of sleeping past the new work.
  bool woken = false;
};

RunLoop& RunLoop::main() {
  static const std::shared_ptr<RunLoop> loop = [] {
    auto created = create(Clock::steady());
    // The constructor made the calling thread the owner, but the first call to main() may come
    // from a worker thread.
    created->state_->owner = kProcessMainThread;
    return created;
  }();
  return *loop;
}

std::shared_ptr<RunLoop> RunLoop::create(std::shared_ptr<Clock> clock) {
  auto loop = std::make_shared<RunLoop>(ConstructionKey{});
  loop->attachClock(std::move(clock));
  return loop;
}

void RunLoop::resetMain(std::shared_ptr<Clock> clock) {
  RunLoop& loop = main();
  {
    std::lock_guard lock(loop.state_->mutex);
    loop.state_->entries.clear();
    loop.state_->mode = RunLoopMode::Default;
    loop.state_->stopRequested = false;
  }
  loop.attachClock(std::move(clock));
}

RunLoop::RunLoop(ConstructionKey) : state_(std::make_unique<State>()) {
  state_->owner = std::this_thread::get_id();
}

RunLoop::~RunLoop() = default;

void RunLoop::attachClock(std::shared_ptr<Clock> clock) {
  if (!clock) clock = Clock::steady();
  auto link = std::make_shared<ClockLink>(*this);
  // Done before the lock is taken, because the link's nextDeadline locks the same mutex. The
  // isVirtual test is what makes the unchecked cast valid here and in run and advance.
  if (clock->isVirtual()) static_cast<VirtualClock&>(*clock).addWaiter(link);
  std::lock_guard lock(state_->mutex);
  state_->clock = std::move(clock);
  state_->clockLink = std::move(link);
}

std::shared_ptr<Clock> RunLoop::clock() const {
  std::lock_guard lock(state_->mutex);
  return state_->clock;
}

bool RunLoop::isCurrentThread() const {
  std::lock_guard lock(state_->mutex);
  return state_->owner == std::this_thread::get_id();
}

void RunLoop::bindToCallingThread() {
  std::lock_guard lock(state_->mutex);
  state_->owner = std::this_thread::get_id();
}

void RunLoop::perform(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    // A posted task is an entry that is due at once, so it takes its place among the timers by
    // deadline: a timer due at 10.0 goes before a task posted at 10.2.
    state_->entries.add(state_->clock->now(), std::move(task), kCommonModes);
  }
  wake();
}

RunLoop::EntryId RunLoop::schedule(double deadline, std::function<void()> action, bool commonModes) {
  EntryId id;
  {
    std::lock_guard lock(state_->mutex);
    unsigned modes = commonModes ? kCommonModes : static_cast<unsigned>(RunLoopMode::Default);
    id = state_->entries.add(deadline, std::move(action), modes);
  }
  wake();
  return id;
}

bool RunLoop::cancel(EntryId id) {
  std::lock_guard lock(state_->mutex);
  return state_->entries.remove(id);
}

std::optional<double> RunLoop::nextDeadline() const {
  std::lock_guard lock(state_->mutex);
  return state_->entries.earliestDeadline(static_cast<unsigned>(state_->mode));
}

bool RunLoop::runOneDue() {
  // Input that arrived while earlier work ran happened before what falls due
  // now; it goes first, so that a timer never judges a gesture whose moves
  // are still queued.
  RunLoopEventSource source;
  {
    std::lock_guard lock(state_->mutex);
    const auto deadline = state_->entries.earliestDeadline(static_cast<unsigned>(state_->mode));
    if (!deadline || !state_->clock->hasReached(*deadline)) return false;
    source = state_->eventSource;
  }
  if (source.poll) source.poll();
  std::function<void()> action;
  {
    // The poll may have cancelled the entry, changed the mode or added an earlier deadline, so
    // everything is looked up afresh before an entry is taken. The entry leaves the list before it
    // runs, so cancelling it from its own action answers false.
    std::lock_guard lock(state_->mutex);
    auto modes = static_cast<unsigned>(state_->mode);
    auto deadline = state_->entries.earliestDeadline(modes);
    if (!deadline || !state_->clock->hasReached(*deadline)) return false;
    action = state_->entries.takeEarliest(modes);
  }
  if (action) runGuarded(action);
  return true;
}

int RunLoop::runPending() {
  bindToCallingThread();
  RunLoopEventSource source;
  {
    std::lock_guard lock(state_->mutex);
    source = state_->eventSource;
  }
  // Events are polled even when no entry is due; runOneDue polls again just before each due entry.
  // Work that becomes due while this call runs is run by it too, and polled events are not
  // counted.
  if (source.poll) source.poll();
  int count = 0;
  while (!state_->stopRequested && runOneDue()) ++count;
  return count;
}

void RunLoop::wake() {
  std::function<void()> wakeSource;
  {
    std::lock_guard lock(state_->mutex);
    state_->woken = true;
    wakeSource = state_->eventSource.wake;
  }
  state_->changed.notify_all();
  if (wakeSource) wakeSource();
}

void RunLoop::waitForWork(double seconds) {
  if (seconds <= 0) return;
  std::function<void(double)> sourceWait;
  {
    std::unique_lock lock(state_->mutex);
    // A wake that came after the caller worked out its wait has set the flag already; without this
    // check the loop would sleep through it.
    if (state_->woken) {
      state_->woken = false;
      return;
    }
    sourceWait = state_->eventSource.wait;
    if (!sourceWait) {
      state_->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                               [this] { return state_->woken; });
      state_->woken = false;
      return;
    }
  }
  sourceWait(seconds);
  // Clearing the flag loses no work: the callers go back to runPending, which looks at the entries
  // themselves.
  std::lock_guard lock(state_->mutex);
  state_->woken = false;
}

void RunLoop::run() {
  state_->stopRequested = false;
  while (!state_->stopRequested) {
    runPending();
    if (state_->stopRequested) break;
    auto clock = this->clock();
    auto next = nextDeadline();
    // With the clock at 10 and the next deadline at 12.5, this advances 2.5 seconds, and the clock
    // runs the entry through ClockLink. The loop then tests for a stop before the next jump.
    if (clock->isVirtual() && next) {
      static_cast<VirtualClock&>(*clock).advance(*next - clock->now());
      continue;
    }
    // A virtual clock gets here only with nothing scheduled, and waits for a post. On a real clock
    // a deadline that passed meanwhile gives a wait of zero or less, which returns at once so that
    // the next pass runs it.
    waitForWork(next && !clock->isVirtual() ? *next - clock->now() : kLongestWait);
  }
  // A flag left set would make a later runPending run no entries.
  state_->stopRequested = false;
}

void RunLoop::stop() {
  state_->stopRequested = true;
  wake();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  state_->stopRequested = false;
  auto clock = this->clock();
  // Virtual time stands still here, so the limit is measured in real time.
  auto timeClock = clock->isVirtual() ? Clock::steady() : clock;
  const double limit = timeClock->now() + timeoutSeconds;
  for (;;) {
    // Due work and done() come before the time check, so even a timeout of zero gives one full
    // pass.
    runPending();
    if (done()) break;
    if (state_->stopRequested) break;
    double remaining = limit - timeClock->now();
    if (remaining <= 0) break;
    auto next = nextDeadline();
    // Sleeps to the nearer of the two: with 5 seconds left and a timer due in 2, it waits 2, runs
    // the timer and asks done() again.
    if (next && !clock->isVirtual()) remaining = std::min(remaining, *next - clock->now());
    waitForWork(remaining);
  }
  state_->stopRequested = false;
  // Asked once more after the loop, so done must bear repeated calls; it can still answer true
  // after a timeout or a stop.
  return done();
}

void RunLoop::runFor(double seconds) {
  if (clock()->isVirtual()) {
    advance(seconds);
    return;
  }
  runUntil([] { return false; }, seconds);
}

void RunLoop::advance(double seconds) {
  auto clock = this->clock();
  if (!clock->isVirtual()) {
    logWarning("RunLoop: advance() needs a virtual clock; waiting {} s of real time instead", seconds);
    runUntil([] { return false; }, seconds);
    return;
  }
  // Bound before time moves, so that entries the clock runs see isCurrentThread() as true. The
  // closing runPending then polls the event source and runs what is still due.
  bindToCallingThread();
  static_cast<VirtualClock&>(*clock).advance(seconds);
  runPending();
}

void RunLoop::setMode(RunLoopMode mode) {
  {
    std::lock_guard lock(state_->mutex);
    state_->mode = mode;
  }
  // The current wait was worked out for the old mode's entries. Waking makes the loop look again,
  // so a timer held back during tracking runs promptly once the default mode returns.
  wake();
}

RunLoopMode RunLoop::mode() const {
  std::lock_guard lock(state_->mutex);
  return state_->mode;
}

void RunLoop::setEventSource(RunLoopEventSource source) {
  {
    std::lock_guard lock(state_->mutex);
    state_->eventSource = std::move(source);
  }
  // Ends a wait on the condition variable, so that the next one goes through the new source.
  wake();
}

}  // namespace plat
