#pragma once

// Crash-report state, kept on this machine: custom keys and the last log
// lines, held in memory and written after every change, atomically, as the
// property list <Library>/Diagnostics/crashReport.plist
// {"keys": {...}, "log": [...]}, so that the state at a crash survives it.
// Nothing leaves the machine. Safe from any thread.

#include "platform/foundation/Value.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace plat {

class CrashReporter {
 public:
  static constexpr std::size_t kMaxLogLines = 200;

  // A null value removes the key.
  static void setCustomKey(std::string_view key, const Value& value);
  // Only the last kMaxLogLines lines are kept.
  static void log(std::string_view line);

  static Value customKeys();
  static std::filesystem::path reportFilePath();
  // Forgets keys and lines (the file stays until the next change).
  static void resetForTesting();
};

}  // namespace plat
