#pragma once

// A plain lock whose try_lock answers false when the lock is held, even by
// the calling thread (std::mutex leaves that undefined). The orientation
// dispatch holds it while handlers run, and handlers that register or remove
// handlers from inside the dispatch must see it as busy, not deadlock.

#include <condition_variable>
#include <mutex>

class oZNonRecursiveLock {
 public:
  void lock();
  bool try_lock();
  void unlock();

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};
