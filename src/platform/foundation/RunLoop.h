#pragma once

// The main thread's loop: main-queue tasks, timers, the display link and, once
// the interface plugs one in, window events. Anything may post to it from any
// thread; everything it runs, runs on the thread that drives it.
//
// On a VirtualClock the loop is headless: time moves only through advance()
// (or run(), which jumps from deadline to deadline), so tests step timers and
// animations exactly. On a real clock it sleeps until the next deadline, a
// post or a window event wakes it; it never spins.
//
// Modes: timers and the display link run in the default mode only, as the
// interface expects while a scroll view tracks a drag; posted tasks run in
// every mode.

#include "platform/foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace plat {

enum class RunLoopMode : unsigned { Default = 1, Tracking = 2 };

// How window events reach the loop. `wait` blocks until an event arrives, the
// time passes or `wake` is called (from any thread); `poll` handles whatever
// is pending without blocking.
struct RunLoopEventSource {
  std::function<void()> poll;
  std::function<void(double seconds)> wait;
  std::function<void()> wake;
};

class RunLoop : public std::enable_shared_from_this<RunLoop> {
 public:
  using EntryId = std::uint64_t;

  // Only create() and main() make loops; the key keeps the constructor theirs.
  class ConstructionKey {
    friend class RunLoop;
    ConstructionKey() = default;
  };
  explicit RunLoop(ConstructionKey);

  // Created on first use; bound to the process's main thread and the steady
  // clock until resetMain().
  static RunLoop& main();
  static std::shared_ptr<RunLoop> create(std::shared_ptr<Clock> clock);
  // Drops everything pending on the main loop and puts it on `clock`; tests
  // call it with a fresh VirtualClock. Dispatch queues without a clock of
  // their own follow the main loop's clock.
  static void resetMain(std::shared_ptr<Clock> clock);

  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  std::shared_ptr<Clock> clock() const;
  // True on the thread that drives the loop (the last to call run, runUntil,
  // runFor, advance or runPending; before that, the thread that made it).
  bool isCurrentThread() const;

  // Runs `task` on the loop, after the tasks posted before it.
  void perform(std::function<void()> task);
  // Runs `action` once the loop's clock reaches `deadline`; in every mode when
  // `commonModes`, else in the default mode only.
  EntryId schedule(double deadline, std::function<void()> action, bool commonModes = false);
  // False when the entry already ran or was cancelled.
  bool cancel(EntryId id);

  // Runs until stop(). On a virtual clock it jumps from deadline to deadline
  // and waits for posts from other threads when nothing is scheduled.
  void run();
  // Ends run() or runUntil() after the current task; callable from any thread.
  void stop();
  // Runs until `done` answers true, stop() is called or `timeoutSeconds` pass;
  // answers done(). The timeout is in the clock's seconds on a real clock and
  // in real seconds on a virtual one, whose time it never moves: it serves to
  // wait for work that other threads post (network completions).
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
  // Lets `seconds` pass: advance() on a virtual clock, a real wait otherwise.
  void runFor(double seconds);
  // Virtual clock only: moves time and runs everything that falls due.
  void advance(double seconds);
  // Runs what is due now without waiting; answers how many entries ran.
  int runPending();

  void setMode(RunLoopMode mode);
  RunLoopMode mode() const;
  void setEventSource(RunLoopEventSource source);

 private:
  struct State;
  class ClockLink;

  void attachClock(std::shared_ptr<Clock> clock);
  void bindToCallingThread();
  std::optional<double> nextDeadline() const;
  bool runOneDue();
  void waitForWork(double seconds);
  void wake();

  std::unique_ptr<State> state_;
};

}  // namespace plat
