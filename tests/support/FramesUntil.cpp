/*
 * Alternates between checking the condition and running a frame, with a short sleep that gives
 * other threads time to work.
 */
#include "support/FramesUntil.h"

#include <thread>

namespace testsupport {

bool framesUntil(const std::function<bool()>& done, const std::function<void()>& nextFrame,
                 std::chrono::seconds hangLimit) {
  const auto limit = std::chrono::steady_clock::now() + hangLimit;
  while (std::chrono::steady_clock::now() < limit) {
    if (done()) return true;
    nextFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Catches work that finished during the last sleep.
  return done();
}

}  // namespace testsupport
