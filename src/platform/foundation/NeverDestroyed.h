#pragma once

// A process-wide object that is made once and never destroyed, for the
// services that other objects' destructors reach (the notification centre,
// the main queue and run loop, the log). As a function-local static it is
// made on first use, thread-safely, and static destruction leaves it alone,
// so an object released late in the process still finds it working. Whatever
// it holds at exit is not released: hold only what may outlive main.
//
//   NotificationCenter& NotificationCenter::defaultCenter() {
//     static NeverDestroyed<NotificationCenter> center;
//     return *center;
//   }

#include <memory>
#include <new>
#include <utility>

namespace plat {

template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  explicit NeverDestroyed(Args&&... args) {
    std::construct_at(pointer(), std::forward<Args>(args)...);
  }
  // No destructor of T runs: that is the point.
  ~NeverDestroyed() = default;
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& operator*() { return *pointer(); }
  const T& operator*() const { return *pointer(); }
  T* operator->() { return pointer(); }
  const T* operator->() const { return pointer(); }

 private:
  T* pointer() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* pointer() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace plat
