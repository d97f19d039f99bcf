#include "platform/foundation/Semaphore.h"

#include <chrono>

namespace plat {

bool Semaphore::wait(std::optional<double> timeoutSeconds) {
  std::unique_lock lock(mutex_);
  auto ready = [this] { return count_ > 0; };
  if (!timeoutSeconds) {
    available_.wait(lock, ready);
  } else if (!available_.wait_for(lock, std::chrono::duration<double>(*timeoutSeconds), ready)) {
    return false;
  }
  --count_;
  return true;
}

// Notifying under the lock matters: a waiter that wakes may destroy the
// semaphore (a stack object in sync()) as soon as it can take the lock.
void Semaphore::signal() {
  std::lock_guard lock(mutex_);
  ++count_;
  available_.notify_one();
}

}  // namespace plat
