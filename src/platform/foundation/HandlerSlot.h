#pragma once

// A replaceable callback that any thread may call: set() swaps it under a
// lock, get() hands out a copy, so the callback itself runs unlocked and may
// itself replace the slot's contents.

#include <mutex>
#include <utility>

namespace plat {

template <typename Handler>
class HandlerSlot {
 public:
  void set(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  Handler get() const {
    std::lock_guard lock(mutex_);
    return handler_;
  }

 private:
  mutable std::mutex mutex_;
  Handler handler_;
};

}  // namespace plat
