#pragma once

// Dispatch queues: the main queue (run by the main RunLoop), serial queues by
// label, and global concurrent queues on a shared pool of threads. A
// DispatchQueue is a cheap handle; copies refer to the same queue, and a queue
// stays alive while work is queued on it.
//
// Ordering: a serial queue (and the main queue) runs its tasks one at a time
// in the order submitted. `after` counts on the queue's clock: its own when
// given one, else the main loop's, so a test that puts the main loop on a
// VirtualClock steps delayed work on background queues as well.
//
// sync() never deadlocks on its own queue: called from a task of that queue
// (or on the main thread for the main queue) it runs the task inline, at once.
// That keeps code that "sync"s to the main queue from main-thread callers
// working; for a serial queue it is logged, since it bypasses queued work.

#include "platform/foundation/Clock.h"

#include <functional>
#include <memory>
#include <string>

namespace plat {

enum class DispatchQoS { Background, Utility, Default, UserInitiated, UserInteractive };

class DispatchQueue {
 public:
  static DispatchQueue main();
  // The shared concurrent queue of that class of service. Every class runs on
  // the same pool; the class is kept for the callers' intent and labels.
  static DispatchQueue global(DispatchQoS qos = DispatchQoS::Default);

  // A new serial queue ("METAL_BACKGROUND").
  explicit DispatchQueue(std::string label, std::shared_ptr<Clock> clock = nullptr);

  const std::string& label() const;
  bool isMain() const;
  bool isSerial() const;
  // True while code runs on this queue (on the main thread, for the main queue).
  bool isCurrent() const;
  std::shared_ptr<Clock> clock() const;

  void async(std::function<void()> task) const;
  // Runs `task` on the queue and returns once it has run.
  void sync(const std::function<void()>& task) const;
  // Runs `task` on the queue once `seconds` have passed on the queue's clock.
  void after(double seconds, std::function<void()> task) const;

  friend bool operator==(const DispatchQueue& a, const DispatchQueue& b) { return a.impl_ == b.impl_; }

 private:
  enum class Kind { Main, Serial, Concurrent };
  struct Impl;
  explicit DispatchQueue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  static std::shared_ptr<Impl> makeImpl(Kind kind, std::string label, std::shared_ptr<Clock> clock);
  static void drain(const std::shared_ptr<Impl>& impl);
  static void runAsCurrent(const Impl& impl, const std::function<void()>& task);

  std::shared_ptr<Impl> impl_;
};

}  // namespace plat
