/*
 * Hands tasks to the main run loop or to the shared worker pool, depending on the queue's kind. A
 * serial queue keeps its own task list and has one pool job at a time empty it, which is what
 * gives the ordering; a concurrent queue submits each task as a job of its own. Pool tasks run
 * through runAsCurrent(), whose per-thread mark lets sync() recognise its own queue and run inline
 * instead of waiting for itself.
 */
#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NeverDestroyed.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/WorkerPool.h"

#include <array>
#include <deque>
#include <mutex>

namespace plat {

// The mutex guards `tasks` and `draining`; the other fields are set in makeImpl() before the queue
// is shared and then read without it. `draining` is true from the submission of a drain job until
// that job finds the list empty.
struct DispatchQueue::Impl {
  Kind kind;
  std::string label;
  std::shared_ptr<Clock> clock;
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool draining = false;
};

namespace {

// The Impl whose task this thread is running, or null outside such a task. It is only compared,
// not followed.
thread_local const void* currentQueue = nullptr;

// Runs its action when the scope ends, also when a task throws.
template <typename Action>
class OnScopeExit {
 public:
  explicit OnScopeExit(Action action) : action_(std::move(action)) {}
  ~OnScopeExit() { action_(); }
  OnScopeExit(const OnScopeExit&) = delete;
  OnScopeExit& operator=(const OnScopeExit&) = delete;

 private:
  Action action_;
};

const char* globalLabel(DispatchQoS qos) {
  switch (qos) {
    case DispatchQoS::Background:
      return "global.background";
    case DispatchQoS::Utility:
      return "global.utility";
    case DispatchQoS::Default:
      return "global.default";
    case DispatchQoS::UserInitiated:
      return "global.user-initiated";
    case DispatchQoS::UserInteractive:
      return "global.user-interactive";
  }
  return "global.default";
}

}  // namespace

std::shared_ptr<DispatchQueue::Impl> DispatchQueue::makeImpl(Kind kind, std::string label,
                                                             std::shared_ptr<Clock> clock) {
  auto impl = std::make_shared<Impl>();
  impl->kind = kind;
  impl->label = std::move(label);
  impl->clock = std::move(clock);
  return impl;
}

DispatchQueue DispatchQueue::main() {
  static const NeverDestroyed<DispatchQueue> queue(DispatchQueue(makeImpl(Kind::Main, "main", nullptr)));
  return *queue;
}

DispatchQueue DispatchQueue::global(DispatchQoS qos) {
  static const NeverDestroyed<std::array<DispatchQueue, 5>> queues([] {
    auto make = [](DispatchQoS q) {
      return DispatchQueue(makeImpl(Kind::Concurrent, globalLabel(q), nullptr));
    };
    return std::array<DispatchQueue, 5>{make(DispatchQoS::Background), make(DispatchQoS::Utility),
                                        make(DispatchQoS::Default), make(DispatchQoS::UserInitiated),
                                        make(DispatchQoS::UserInteractive)};
  }());
  // The enumerator's value is the index, so the array above must list the queues in the order of
  // DispatchQoS: Background is 0, UserInteractive is 4.
  return (*queues)[static_cast<std::size_t>(qos)];
}

DispatchQueue::DispatchQueue(std::string label, std::shared_ptr<Clock> clock)
    : impl_(makeImpl(Kind::Serial, std::move(label), std::move(clock))) {}

const std::string& DispatchQueue::label() const {
  return impl_->label;
}
bool DispatchQueue::isMain() const {
  return impl_->kind == Kind::Main;
}
bool DispatchQueue::isSerial() const {
  return impl_->kind != Kind::Concurrent;
}

// Tasks given to the main loop do not pass through runAsCurrent() here, so the main queue goes by
// the thread and not by the mark.
bool DispatchQueue::isCurrent() const {
  if (isMain()) return RunLoop::main().isCurrentThread();
  return currentQueue == impl_.get();
}

std::shared_ptr<Clock> DispatchQueue::clock() const {
  return impl_->clock ? impl_->clock : RunLoop::main().clock();
}

// Puts the previous mark back even when the task throws; otherwise a pool thread would still count
// as being on this queue afterwards.
void DispatchQueue::runAsCurrent(const Impl& impl, const std::function<void()>& task) {
  OnScopeExit restore([previous = currentQueue] { currentQueue = previous; });
  currentQueue = &impl;
  task();
}

void DispatchQueue::drain(const std::shared_ptr<Impl>& impl) {
  for (;;) {
    // Declared inside the loop, so a task and what it captured are destroyed before the next task
    // starts, and outside the lock.
    std::function<void()> task;
    {
      std::lock_guard lock(impl->mutex);
      if (impl->tasks.empty()) {
        // Cleared under the same lock as the empty check. Were the lock dropped between them,
        // async() could add a task, still see a drain under way and submit none, leaving the task
        // stranded.
        impl->draining = false;
        return;
      }
      task = std::move(impl->tasks.front());
      impl->tasks.pop_front();
    }
    runAsCurrent(*impl, task);
  }
}

void DispatchQueue::async(std::function<void()> task) const {
  switch (impl_->kind) {
    case Kind::Main:
      RunLoop::main().perform(std::move(task));
      return;
    case Kind::Concurrent:
      WorkerPool::shared().submit([impl = impl_, task = std::move(task)] { runAsCurrent(*impl, task); });
      return;
    case Kind::Serial: {
      std::lock_guard lock(impl_->mutex);
      impl_->tasks.push_back(std::move(task));
      // The running drain will reach the new task: of three quick calls on an idle queue, the
      // first submits a job and the other two only append.
      if (impl_->draining) return;
      impl_->draining = true;
      WorkerPool::shared().submit([impl = impl_] { drain(impl); });
      return;
    }
  }
}

void DispatchQueue::sync(const std::function<void()>& task) const {
  if (isCurrent()) {
    if (impl_->kind == Kind::Serial)
      logWarning("DispatchQueue: sync onto '{}' from its own task; running it inline", label());
    runAsCurrent(*impl_, task);
    return;
  }
  Semaphore done;
  // Capturing by reference works because this frame stays blocked until the signal, which is sent
  // even if the task throws.
  async([&task, &done] {
    OnScopeExit signal([&done] { done.signal(); });
    task();
  });
  done.wait();
}

void DispatchQueue::after(double seconds, std::function<void()> task) const {
  if (isMain()) {
    RunLoop& loop = RunLoop::main();
    loop.schedule(loop.clock()->now() + seconds, std::move(task), /*commonModes=*/true);
    return;
  }
  auto queueClock = clock();
  // The clock only decides when the task is queued; it then waits its turn behind earlier ones.
  // The copied handle keeps the queue alive until then.
  queueClock->callAt(queueClock->now() + seconds,
                     [queue = *this, task = std::move(task)]() mutable { queue.async(std::move(task)); });
}

}  // namespace plat
