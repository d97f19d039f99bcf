#pragma once

// The machine's physical-memory figures, from which the editor state picks
// its layer limit. Read from /proc/meminfo: free is MemFree, active and
// inactive are Active and Inactive, and the pages in none of those lists
// (kernel, unevictable) count as wired, so the total is the machine's
// memory. Safe from any thread.

#include <cstdint>
#include <filesystem>

class KPSystemInfo {
 public:
  // Bytes; false (and "Failed to fetch vm statistics" logged) when the
  // figures cannot be read, with `total` and `used` left as they were.
  static bool memoryTotalUsed(uint64_t& total, uint64_t& used);
  // The same from a file in the /proc/meminfo form.
  static bool memoryTotalUsedFromFile(const std::filesystem::path& meminfo, uint64_t& total, uint64_t& used);
};
