#pragma once

// The threads behind global and serial dispatch queues. The pool adds a
// thread whenever a job arrives and none is idle (up to a limit), because
// queued work often blocks on semaphores and GPU completions; a fixed-size
// pool could then starve the very jobs that would release it.

#include <functional>
#include <memory>

namespace plat {

class WorkerPool {
 public:
  static constexpr int kMaxThreads = 64;

  static WorkerPool& shared();

  WorkerPool();
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `job` on one of the pool's threads. An exception leaving the job is
  // logged and goes no further.
  void submit(std::function<void()> job);
  // Blocks until no job is queued or running, or until `seconds` have
  // passed; answers whether the pool became idle. For the end of the
  // program, so that work in flight ends before what it uses goes.
  bool waitUntilIdle(double seconds);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace plat
