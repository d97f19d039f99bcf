#pragma once

// A counting semaphore: wait() takes one unit, blocking while there is none;
// signal() gives one back and wakes a waiter. Timeouts are real seconds.

#include <condition_variable>
#include <mutex>
#include <optional>

namespace plat {

class Semaphore {
 public:
  explicit Semaphore(long count = 0) : count_(count) {}
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // True when a unit was taken; false when `timeoutSeconds` passed first.
  bool wait(std::optional<double> timeoutSeconds = std::nullopt);
  void signal();

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  long count_;
};

}  // namespace plat
