#pragma once

// Lets frames pass until work finishing on other threads is seen done. The
// wait ends on completion; the time limit only stops a hang from holding the
// test program until its own timeout, and is far beyond any loaded machine's
// pace so that a busy machine never fails a test.

#include <chrono>
#include <functional>

namespace testsupport {

bool framesUntil(const std::function<bool()>& done, const std::function<void()>& nextFrame,
                 std::chrono::seconds hangLimit = std::chrono::seconds(120));

}  // namespace testsupport
