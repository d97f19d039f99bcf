/*
 * mutex_ guards held_ just for the moment of testing or changing it, so the lock's holder keeps no
 * mutex between calls.
 */
#include "core/oZNonRecursiveLock.h"

void oZNonRecursiveLock::lock() {
  std::unique_lock guard(mutex_);
  released_.wait(guard, [this] { return !held_; });
  held_ = true;
}

bool oZNonRecursiveLock::try_lock() {
  std::lock_guard guard(mutex_);
  if (held_) return false;
  held_ = true;
  return true;
}

void oZNonRecursiveLock::unlock() {
  {
    std::lock_guard guard(mutex_);
    held_ = false;
  }
  released_.notify_one();
}
