#pragma once

// A weak reference that may be read on one thread while another clears it:
// the registries of the editor state read their wrappers on the main thread
// (and touch observers outside any lock) while removal clears them.

#include <memory>
#include <mutex>

template <typename T>
class oZWeakReference {
 public:
  std::shared_ptr<T> lock() const {
    std::lock_guard guard(mutex_);
    return object_.lock();
  }
  void set(std::weak_ptr<T> object) {
    std::lock_guard guard(mutex_);
    object_ = std::move(object);
  }

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<T> object_;
};
