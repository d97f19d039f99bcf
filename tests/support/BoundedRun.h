#pragma once

// Runs a piece of work in a forked child under an address-space limit, a
// time limit and optionally a file-size limit, for tests that show hostile input is refused without the
// gigabytes or the minutes it asks for. The child answers with the work's
// verdict; an allocation beyond the limit, a crash or a hang shows as a
// child that did not end normally.

#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

struct Bounds {
  // Address space beyond what the process holds when it forks.
  std::uint64_t extraAddressSpace = std::uint64_t{256} << 20;
  // The largest file the child may write; 0: no limit.
  std::uint64_t fileBytes = 0;
  unsigned seconds = 20;
};

struct BoundedOutcome {
  bool endedNormally = false;
  bool verdict = false;  // what the work answered
  double seconds = 0;
  std::string failure;  // how the child ended when not normally
};

BoundedOutcome runBounded(const std::function<bool()>& work, const Bounds& bounds = {});

}  // namespace testsupport
