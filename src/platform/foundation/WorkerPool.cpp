#include "platform/foundation/WorkerPool.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NeverDestroyed.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace plat {

// Threads are detached and share ownership of this state, so that a pool
// going away (at exit) never waits for a job that blocks forever.
struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable jobAdded;
  std::condition_variable jobDone;
  std::deque<std::function<void()>> jobs;
  int threads = 0;
  int idle = 0;
  bool stopping = false;
};

namespace {

void runJob(const std::function<void()>& job) {
  try {
    job();
  } catch (const std::exception& error) {
    logError("DispatchQueue: a task threw: {}", error.what());
  } catch (...) {
    logError("DispatchQueue: a task threw an unknown exception");
  }
}

}  // namespace

WorkerPool& WorkerPool::shared() {
  static NeverDestroyed<WorkerPool> pool;
  return *pool;
}

WorkerPool::WorkerPool() : state_(std::make_shared<State>()) {}

WorkerPool::~WorkerPool() {
  std::lock_guard lock(state_->mutex);
  state_->stopping = true;
  state_->jobAdded.notify_all();
}

void WorkerPool::submit(std::function<void()> job) {
  std::lock_guard lock(state_->mutex);
  state_->jobs.push_back(std::move(job));
  // Idle threads may already be claimed by jobs queued before this one.
  bool allIdleClaimed = state_->jobs.size() > static_cast<std::size_t>(state_->idle);
  if (allIdleClaimed && state_->threads < kMaxThreads) {
    ++state_->threads;
    std::thread([state = state_] {
      std::unique_lock threadLock(state->mutex);
      for (;;) {
        ++state->idle;
        state->jobAdded.wait(threadLock, [&] { return state->stopping || !state->jobs.empty(); });
        --state->idle;
        if (state->stopping) break;
        auto next = std::move(state->jobs.front());
        state->jobs.pop_front();
        threadLock.unlock();
        runJob(next);
        next = nullptr;  // release what the job captured before sleeping
        threadLock.lock();
        state->jobDone.notify_all();
      }
      --state->threads;
    }).detach();
  }
  state_->jobAdded.notify_one();
}

bool WorkerPool::waitUntilIdle(double seconds) {
  std::unique_lock lock(state_->mutex);
  // A thread counts as idle again only when it waits for the next job.
  return state_->jobDone.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [this] { return state_->jobs.empty() && state_->idle == state_->threads; });
}

}  // namespace plat
