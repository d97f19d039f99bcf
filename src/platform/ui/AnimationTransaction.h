#pragma once

// Groups the keyed animations added between begin and commit: the
// completion block set meanwhile runs once all of them have stopped (ended
// or removed), or on the next turn of the main run loop when none was added.
// Transactions nest; an animation belongs to the innermost one. Main thread
// only.

#include <functional>

namespace plat::ui {

class AnimationTransaction {
 public:
  static void begin();
  static void commit();
  static void setCompletionBlock(std::function<void()> completion);
  static bool isOpen();
};

}  // namespace plat::ui
