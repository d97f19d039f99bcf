#pragma once

// A value under its own lock, for small state read and written from several
// threads (the remote service choice, the shared objects of the editor state:
// readers of a shared_ptr get a whole object that stays alive while they use
// it).
//
// modify() runs the whole read-change-write under the lock, so two threads
// changing the same wrapper never lose a change; the change must not use
// the same wrapper (the lock is not recursive).

#include <mutex>
#include <utility>

template <typename T>
class Atomic {
 public:
  explicit Atomic(T value = T{}) : value_(std::move(value)) {}
  Atomic(const Atomic&) = delete;
  Atomic& operator=(const Atomic&) = delete;

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  // The previous value is destroyed after the lock is released, in case its
  // destructor reads the wrapper (shared objects held by the editor state).
  void set(T value) {
    std::unique_lock lock(mutex_);
    std::swap(value_, value);
    lock.unlock();
  }

  template <typename Change>
  void modify(Change&& change) {
    std::lock_guard lock(mutex_);
    std::forward<Change>(change)(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};
