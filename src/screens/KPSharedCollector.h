#pragma once

// The one instance of a rating collector class, made on first request
// under a lock of its own and dropped on request.

#include <memory>
#include <mutex>

template <typename Collector>
class KPSharedCollector {
 public:
  static std::shared_ptr<Collector> get() {
    std::lock_guard lock(mutex());
    auto& shared = instance();
    if (!shared) shared = std::make_shared<Collector>();
    return shared;
  }
  static void reset() {
    std::lock_guard lock(mutex());
    instance().reset();
  }
  static bool exists() {
    std::lock_guard lock(mutex());
    return instance() != nullptr;
  }

 private:
  static std::mutex& mutex() {
    static std::mutex lock;
    return lock;
  }
  static std::shared_ptr<Collector>& instance() {
    static std::shared_ptr<Collector> shared;
    return shared;
  }
};
