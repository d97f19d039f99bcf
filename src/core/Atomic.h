#pragma once

// A value under its own lock, for small state read and written from several
// threads (the remote service choice, fields of the Kova screens).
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

  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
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
