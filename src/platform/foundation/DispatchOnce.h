#pragma once

// Runs an action exactly once however many threads call at the same time;
// the others wait until it has finished.

#include <mutex>
#include <utility>

namespace plat {

class DispatchOnce {
 public:
  template <typename Action>
  void operator()(Action&& action) {
    std::call_once(flag_, std::forward<Action>(action));
  }

 private:
  std::once_flag flag_;
};

}  // namespace plat
