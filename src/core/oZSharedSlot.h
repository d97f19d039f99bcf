#pragma once

// A shared object that one thread may replace while others read it: readers
// always get a whole object that stays alive while they use it (the atomic
// properties of the editor state).

#include <memory>
#include <mutex>
#include <utility>

template <typename T>
class oZSharedSlot {
 public:
  std::shared_ptr<T> get() const {
    std::lock_guard guard(mutex_);
    return object_;
  }
  void set(std::shared_ptr<T> object) {
    std::shared_ptr<T> previous;
    std::lock_guard guard(mutex_);
    // The previous object is released after the lock, in case its
    // destructor reads the slot.
    previous = std::exchange(object_, std::move(object));
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> object_;
};
